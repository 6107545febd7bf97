#pragma once

#include <cmath>

// VELMORIN_PORTABLE_LANES builds the portable form even where SSE2 is at hand,
// so the code that other targets get is compiled and tested here too.
#if ! VELMORIN_PORTABLE_LANES && (defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2))
 #include <emmintrin.h>
 #define VELMORIN_SSE2 1
#else
 #define VELMORIN_SSE2 0
#endif

/** Four single-precision lanes under one set of operations: either the left
    and right sample of one frame (lanes 0 and 1; what the other two hold
    does not matter), or four consecutive samples of one channel.

    Every lane's result is exactly what the scalar operation gives (IEEE single
    precision, nothing fused), so the signal chain stays bit-exact whichever
    way it is laid across the lanes.
*/
#if VELMORIN_SSE2
struct FloatLanes
{
    __m128 v;

    static FloatLanes both (float value) noexcept { return { _mm_set1_ps (value) }; }
    static FloatLanes pair (float left, float right) noexcept
    {
        return { _mm_unpacklo_ps (_mm_set_ss (left), _mm_set_ss (right)) };
    }
    static FloatLanes load (const float* p) noexcept { return { _mm_loadu_ps (p) }; }
    void store (float* p) const noexcept { _mm_storeu_ps (p, v); }

    /** Lanes 0 and 1 of each, alternating: a0 b0 a1 b1. */
    static FloatLanes interleaveLow (FloatLanes a, FloatLanes b) noexcept { return { _mm_unpacklo_ps (a.v, b.v) }; }
    /** Lanes 2 and 3 of each, alternating: a2 b2 a3 b3. */
    static FloatLanes interleaveHigh (FloatLanes a, FloatLanes b) noexcept { return { _mm_unpackhi_ps (a.v, b.v) }; }
    /** Lanes 2 and 3 moved down to 0 and 1. */
    FloatLanes upperPair() const noexcept { return { _mm_movehl_ps (v, v) }; }

    /** Four pairs (lanes 0 and 1 of each) back to two sets of four: the first
        lanes into `firsts`, the second lanes into `seconds`. */
    static void splitPairs (FloatLanes p0, FloatLanes p1, FloatLanes p2, FloatLanes p3, FloatLanes& firsts,
                            FloatLanes& seconds) noexcept
    {
        const __m128 low = _mm_unpacklo_ps (p0.v, p1.v), high = _mm_unpacklo_ps (p2.v, p3.v);
        firsts = { _mm_movelh_ps (low, high) };
        seconds = { _mm_movehl_ps (high, low) };
    }

    float first() const noexcept { return _mm_cvtss_f32 (v); }
    float second() const noexcept { return _mm_cvtss_f32 (_mm_shuffle_ps (v, v, _MM_SHUFFLE (1, 1, 1, 1))); }

    /** The largest of the four lanes. */
    float largest() const noexcept
    {
        const __m128 m = _mm_max_ps (v, _mm_movehl_ps (v, v));
        return _mm_cvtss_f32 (_mm_max_ss (m, _mm_shuffle_ps (m, m, _MM_SHUFFLE (1, 1, 1, 1))));
    }

    friend FloatLanes operator+ (FloatLanes a, FloatLanes b) noexcept { return { _mm_add_ps (a.v, b.v) }; }
    friend FloatLanes operator- (FloatLanes a, FloatLanes b) noexcept { return { _mm_sub_ps (a.v, b.v) }; }
    friend FloatLanes operator* (FloatLanes a, FloatLanes b) noexcept { return { _mm_mul_ps (a.v, b.v) }; }
    friend FloatLanes operator/ (FloatLanes a, FloatLanes b) noexcept { return { _mm_div_ps (a.v, b.v) }; }

    static FloatLanes max (FloatLanes a, FloatLanes b) noexcept { return { _mm_max_ps (a.v, b.v) }; }

    /** The same lanes, as a value the compiler must keep rather than rebuild.
        GCC otherwise broadcasts a constant afresh (a load and a shuffle) at
        every use inside a loop instead of keeping the four lanes. */
    static FloatLanes kept (FloatLanes x) noexcept
    {
        // clang-format off
       #if defined(__GNUC__)
        asm ("" : "+x" (x.v));
       #endif
        // clang-format on
        return x;
    }

    /** |x|, given the sign bit in every lane (−0). */
    FloatLanes magnitude (FloatLanes signBits) const noexcept { return { _mm_andnot_ps (signBits.v, v) }; }

    /** NaN lanes as 0, the others as they are. */
    FloatLanes orderedOrZero() const noexcept { return { _mm_and_ps (v, _mm_cmpord_ps (v, v)) }; }

    /** Clamped to [low, high], for lanes that hold numbers. */
    FloatLanes clampedTo (FloatLanes low, FloatLanes high) const noexcept
    {
        return { _mm_min_ps (_mm_max_ps (v, low.v), high.v) };
    }

    /** Whether a² + b² is a number no larger than the limit in every lane:
        false for a lane holding a NaN, an infinity, or a square that overflows. */
    static bool allSquaresWithin (FloatLanes a, FloatLanes b, FloatLanes limit) noexcept
    {
        const __m128 sum = _mm_add_ps (_mm_mul_ps (a.v, a.v), _mm_mul_ps (b.v, b.v));
        return _mm_movemask_ps (_mm_cmple_ps (sum, limit.v)) == 0xf;
    }
};
#else
struct FloatLanes
{
    float f[4];

    static FloatLanes both (float value) noexcept { return { { value, value, value, value } }; }
    static FloatLanes pair (float left, float right) noexcept { return { { left, right, 0.0f, 0.0f } }; }
    static FloatLanes load (const float* p) noexcept { return { { p[0], p[1], p[2], p[3] } }; }
    void store (float* p) const noexcept
    {
        for (int i = 0; i < 4; ++i)
            p[i] = f[i];
    }

    static FloatLanes interleaveLow (FloatLanes a, FloatLanes b) noexcept
    {
        return { { a.f[0], b.f[0], a.f[1], b.f[1] } };
    }
    static FloatLanes interleaveHigh (FloatLanes a, FloatLanes b) noexcept
    {
        return { { a.f[2], b.f[2], a.f[3], b.f[3] } };
    }
    FloatLanes upperPair() const noexcept { return { { f[2], f[3], f[2], f[3] } }; }

    static void splitPairs (FloatLanes p0, FloatLanes p1, FloatLanes p2, FloatLanes p3, FloatLanes& firsts,
                            FloatLanes& seconds) noexcept
    {
        firsts = { { p0.f[0], p1.f[0], p2.f[0], p3.f[0] } };
        seconds = { { p0.f[1], p1.f[1], p2.f[1], p3.f[1] } };
    }

    float first() const noexcept { return f[0]; }
    float second() const noexcept { return f[1]; }
    float largest() const noexcept { return larger (larger (f[0], f[1]), larger (f[2], f[3])); }

    template <typename Op>
    static FloatLanes each (FloatLanes a, FloatLanes b, Op op) noexcept
    {
        return { { op (a.f[0], b.f[0]), op (a.f[1], b.f[1]), op (a.f[2], b.f[2]), op (a.f[3], b.f[3]) } };
    }

    friend FloatLanes operator+ (FloatLanes a, FloatLanes b) noexcept
    {
        return each (a, b, [] (float x, float y) { return x + y; });
    }
    friend FloatLanes operator- (FloatLanes a, FloatLanes b) noexcept
    {
        return each (a, b, [] (float x, float y) { return x - y; });
    }
    friend FloatLanes operator* (FloatLanes a, FloatLanes b) noexcept
    {
        return each (a, b, [] (float x, float y) { return x * y; });
    }
    friend FloatLanes operator/ (FloatLanes a, FloatLanes b) noexcept
    {
        return each (a, b, [] (float x, float y) { return x / y; });
    }

    static FloatLanes max (FloatLanes a, FloatLanes b) noexcept { return each (a, b, larger); }

    static FloatLanes kept (FloatLanes x) noexcept { return x; }
    FloatLanes magnitude (FloatLanes) const noexcept
    {
        return each (*this, *this, [] (float x, float) { return std::abs (x); });
    }
    FloatLanes orderedOrZero() const noexcept
    {
        return each (*this, *this, [] (float x, float) { return x != x ? 0.0f : x; });
    }

    // Written as SSE's max and min compare, so a lane holds what it would there.
    FloatLanes clampedTo (FloatLanes low, FloatLanes high) const noexcept
    {
        return each (each (*this, low, larger), high, [] (float x, float y) { return x < y ? x : y; });
    }

    static bool allSquaresWithin (FloatLanes a, FloatLanes b, FloatLanes limit) noexcept
    {
        bool within = true;
        for (int i = 0; i < 4; ++i)
            within = within && (a.f[i] * a.f[i]) + (b.f[i] * b.f[i]) <= limit.f[i];
        return within;
    }


private:
    static float larger (float a, float b) noexcept { return a > b ? a : b; }
};
#endif
