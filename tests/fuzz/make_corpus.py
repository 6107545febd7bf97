#!/usr/bin/env python3
"""Writes the fuzzer's seed corpus: states as the processor writes them, both
older binary forms, and the damaged and hostile blocks a host might hand back.
Run it from anywhere; it rewrites tests/fuzz/corpus/."""

import pathlib
import struct

CORPUS = pathlib.Path(__file__).resolve().parent / "corpus"
DECLARATION = '<?xml version="1.0" encoding="UTF-8"?> '


def binary_xml(text, length=None):
    """JUCE's binary XML wrapper: magic, text length, UTF-8 text, a zero byte."""
    data = text.encode("utf-8")
    return b"VC2!" + struct.pack("<I", len(data) if length is None else length) + data + b"\0"


def state(attributes, tag="VLMR_3"):
    return binary_xml(DECLARATION + "<" + tag + " " + attributes + "/>")


def cut_after(block, text):
    """The block up to and including the first occurrence of text, as a host
    that lost the rest would hand it back."""
    return block[:block.index(text.encode("utf-8")) + len(text)]


def legacy(active, loud_switch, width, gain, bass, air, loud_kind, filler=0):
    block = bytearray([filler] * 200)
    for offset, value in ((0, active), (4, loud_switch), (8, width), (12, gain),
                          (16, bass), (20, air), (48, loud_kind)):
        block[offset:offset + 4] = struct.pack("<f", value)
    return bytes(block)


SEEDS = {
    # Written by the processor itself (byte for byte).
    "xml-new-instance-512": state('uiHeight="512" parGain="0.5011872053146362" parStereoWidth="0.75" '
                                  'parLoudType="0.5" parActive="0.5" parAir="0.0" parBass="0.0"'),
    "xml-first-load": state('uiHeight="0" parGain="0.300000011920929" parStereoWidth="0.2000000029802322" '
                            'parLoudType="1.0" parActive="0.8999999761581421" parAir="0.25" parBass="0.6000000238418579"'),
    "xml-200-bytes": state('uiHeight="1000" parGain="0.5011872053146362" parStereoWidth="0.75" '
                           'parLoudType="0.5" parActive="0.5" parAir="0.1234567016363144" parBass="0.0"'),
    "xml-extremes": state('uiHeight="1024" parGain="1.0" parStereoWidth="0.0" parLoudType="1.0" '
                          'parActive="0.0" parAir="9.999999974752427e-7" parBass="0.9999999403953552"'),
    "xml-user": state('uiHeight="700" parGain="0.0" parStereoWidth="0.3700000047683716" parLoudType="0.25" '
                      'parActive="0.4999000132083893" parAir="0.3333333432674408" parBass="0.00001229999998031417"'),

    # Other hands: case, missing and odd attributes, odd numbers, a long length field.
    "xml-other-case": state('uiHeight="640" parair="0.9" PARBASS="0.1" parActive="0.2"', tag="vlmr_3"),
    "xml-tag-only": binary_xml("<VLMR_3/>"),
    "xml-odd-numbers": state('uiHeight="-2147483648" parGain="nan" parStereoWidth="-inf" parLoudType="1e999" '
                             'parActive="  7x" parAir="-0.0" parBass="0x10"'),
    "xml-long-length": binary_xml(DECLARATION + '<VLMR_3 uiHeight="300" parAir="0.5"/>', length=0x7FFFFFFF),
    "xml-child-and-text": binary_xml('<VLMR_3 uiHeight="300"><parAir>0.5</parAir>&amp;<![CDATA[x]]><!-- c --></VLMR_3>'),

    # The two older forms.
    "legacy-loud-2": legacy(1.0, 0.7, 0.3, 0.25, 0.4, 0.6, 0.2),
    "legacy-dist-2": legacy(0.0, 0.9, 1.0, 1.0, 0.0, 1.0, 0.9, filler=0xFF),
    "legacy-loud-off": legacy(0.5, 0.3, 0.5, 0.5, 0.5, 0.5, 0.9),
    "legacy-3204": b"\x01\x02\x03\x04" + legacy(1.0, 0.7, 0.75, 0.5, 0.0, 0.0, 0.9) + bytes(3000),

    # Damaged and hostile blocks.
    "edge-empty": b"",
    "edge-header-only": b"VC2!" + struct.pack("<I", 40),
    "edge-length-zero": b"VC2!" + struct.pack("<I", 0) + b"<VLMR_3 uiHeight=\"300\"/>\0",
    "edge-length-negative": b"VC2!" + struct.pack("<I", 0x80000000) + b"<VLMR_3 uiHeight=\"300\"/>\0",
    "edge-cut-text": state('uiHeight="512" parGain="0.5"')[:40],
    "edge-cut-in-value": cut_after(state('uiHeight="512" parGain="1.0" parStereoWidth="0.3"'), 'parStereoWidth="'),
    "edge-root-not-closed": binary_xml('<VLMR_3 uiHeight="300" parAir="0.5"><a/>'),
    "edge-text-after-root": binary_xml('<VLMR_3 uiHeight="300" parAir="0.5"/>tail'),
    # The magic makes a block XML or nothing, at the legacy sizes too.
    "edge-magic-legacy-200": b"VC2!" + legacy(0.0, 1.0, 0.3, 0.5, 0.0, 0.0, 1.0)[4:],
    "edge-magic-legacy-3204": b"VC2!" + legacy(1.0, 0.7, 0.75, 0.5, 0.0, 0.0, 0.9) + bytes(3000),
    "edge-not-utf8": binary_xml(DECLARATION + '<VLMR_3 uiHeight="300" parAir="0.5"/>')[:-4] + b"\xf0\x9f\0",
    "edge-doctype-entity": binary_xml('<!DOCTYPE VLMR_3 [<!ENTITY a "&aa;">]><VLMR_3 uiHeight="&a;"/>'),
    "edge-nested": binary_xml("<a>" * 40 + "</a>" * 40),
    "edge-instruction-in-element": binary_xml('<VLMR_3 uiHeight="300" parAir="1.0"><?x?>a</VLMR_3>'),
    "edge-entity-holding-markup": binary_xml('<VLMR_3 uiHeight="300" parAir="1.0">&<a>&#x41;</VLMR_3>'),
    "edge-cut-reference": binary_xml('<VLMR_3 uiHeight="300" parAir="1.0&#x1F'),
    "edge-long-exponent": state('uiHeight="300" parAir="0.31e999343267" parBass="1e-99999999999"'),
}


def main():
    CORPUS.mkdir(exist_ok=True)
    for old in CORPUS.iterdir():
        old.unlink()
    for name, data in SEEDS.items():
        (CORPUS / (name + ".bin")).write_bytes(data)


if __name__ == "__main__":
    main()
