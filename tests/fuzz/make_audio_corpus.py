#!/usr/bin/env python3
"""Writes the audio fuzzer's seed corpus: small stereo WAV, RF64 and AIFF
files of the kinds velmorin-render reads, each a few frames long. Run it from
anywhere; it rewrites tests/fuzz/audio-corpus/."""

import pathlib
import struct

CORPUS = pathlib.Path(__file__).resolve().parent / "audio-corpus"
FRAMES = 8
RATE = 48000
# 80-bit extended 48000.0 for AIFF.
RATE_80 = bytes([0x40, 0x0E, 0xBB, 0x80, 0, 0, 0, 0, 0, 0])


def chunk(cid, body, big=False):
    size = struct.pack(">I" if big else "<I", len(body))
    return cid + size + body + (b"\0" if len(body) % 2 else b"")


def audio(bits, fmt="<h"):
    width = bits // 8
    return bytes((i * 37 + 11) % 256 for i in range(FRAMES * 2 * width))


def fmt_chunk(tag, bits, extensible=False):
    block = 2 * bits // 8
    body = struct.pack("<HHIIHH", 0xFFFE if extensible else tag, 2, RATE, RATE * block, block, bits)
    if extensible:
        guid = struct.pack("<H", tag) + b"\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71"
        body += struct.pack("<HHI", 22, bits, 3) + guid
    return chunk(b"fmt ", body)


def wav(tag, bits, extra=b"", extensible=False, riff_size=None, data_size=None):
    data = audio(bits)
    body = b"WAVE" + fmt_chunk(tag, bits, extensible) + extra
    body += b"data" + struct.pack("<I", len(data) if data_size is None else data_size) + data
    return b"RIFF" + struct.pack("<I", len(body) if riff_size is None else riff_size) + body


def rf64(bits):
    data = audio(bits)
    ds64 = chunk(b"ds64", struct.pack("<QQQI", 0, len(data), FRAMES, 0))
    body = b"WAVE" + ds64 + fmt_chunk(1, bits) + b"data" + struct.pack("<I", 0xFFFFFFFF) + data
    whole = b"RF64" + struct.pack("<I", 0xFFFFFFFF) + body
    riff = 8 + len(body)
    return whole[:20] + struct.pack("<Q", riff) + whole[28:]


def aiff(bits, compression=None, sound_first=False):
    data = audio(bits)
    comm = struct.pack(">hIh", 2, FRAMES, bits) + RATE_80
    if compression is not None:
        comm += compression + b"\x00\x00"
    common = chunk(b"COMM", comm, True)
    sound = chunk(b"SSND", struct.pack(">II", 0, 0) + data, True)
    kind = b"AIFC" if compression is not None else b"AIFF"
    extra = chunk(b"FVER", struct.pack(">I", 0xA2805140), True) if compression is not None else b""
    body = kind + extra + (sound + common if sound_first else common + sound)
    return b"FORM" + struct.pack(">I", len(body)) + body


LIST_INFO = chunk(b"LIST", b"INFO" + chunk(b"INAM", b"odd title"))
BEXT = chunk(b"bext", b"a take".ljust(602, b"\0"))
CUE = chunk(b"cue ", struct.pack("<I", 1) + struct.pack("<II4sIII", 1, 0, b"data", 0, 0, 2))
ODD = chunk(b"junk", b"abc")

SEEDS = {
    "wav-16": wav(1, 16),
    "wav-8": wav(1, 8),
    "wav-24-metadata": wav(1, 24, LIST_INFO + BEXT + CUE + ODD),
    "wav-float-32": wav(3, 32),
    "wav-float-64": wav(3, 64),
    "wav-extensible-24": wav(1, 24, extensible=True),
    "wav-piped": wav(1, 16, riff_size=0xFFFFFFFF, data_size=0xFFFFFFFF),
    "rf64-24": rf64(24),
    "aiff-16": aiff(16),
    "aiff-32-sound-first": aiff(32, sound_first=True),
    "aifc-fl32": aiff(32, b"fl32"),
    "aifc-sowt": aiff(16, b"sowt"),
}

if __name__ == "__main__":
    CORPUS.mkdir(exist_ok=True)
    for old in CORPUS.glob("*.bin"):
        old.unlink()
    for name, data in SEEDS.items():
        (CORPUS / (name + ".bin")).write_bytes(data)
