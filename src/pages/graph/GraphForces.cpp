/*
 * Computes the repulsion between every pair of nodes for the graph layout and spreads it over
 * threads. repelPairs visits each pair once and applies equal and opposite force, jittering nearly
 * coincident nodes with the caller's generator. repelRows computes each row's whole sum
 * independently so rows can be split across threads, but gives up on any near-coincident pair so
 * the caller falls back to repelPairs. On x86-64 GCC-style builds both use AVX2 when the processor
 * has it. RowWorkers hands numbered chunks to a fixed pool plus the calling thread.
 */
#include "pages/graph/GraphForces.h"

#include <algorithm>
#include <cmath>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define OLVANE_GRAPH_AVX2 1
#endif

namespace olvane::pages::graphforces {

namespace {

bool repelRowScalar(const double *x, const double *y, int n, double k, double *fx, double *fy, int row)
{
    // The row's sum starts from fx[row], which the caller has zeroed, and is written back only if
    // no partner comes too close.
    const double xr = x[row];
    const double yr = y[row];
    double sx = fx[row];
    double sy = fy[row];
    for (int i = 0; i < n; ++i) {
        if (i == row)
            continue;
        const double dx = xr - x[i];
        const double dy = yr - y[i];
        const double d2 = dx * dx + dy * dy;
        // A near-coincident pair has no usable direction, so the row gives up and the caller
        // reruns with the pair loop.
        if (d2 < coincidentDistance2)
            return false;
        // Force falls with squared distance, capped at forceCap for close pairs, and pushes the
        // row away from node i.
        const double f = std::min(k / d2, forceCap);
        const double dist = std::sqrt(d2);
        sx += dx / dist * f;
        sy += dy / dist * f;
    }
    fx[row] = sx;
    fy[row] = sy;
    return true;
}

#ifdef OLVANE_GRAPH_AVX2
// Four rows at once, one per lane; every lane adds its terms in the scalar order. No fused
// multiply-add: the target enables AVX2 only.
__attribute__((target("avx2"))) bool repelRowsAvx2(const double *x, const double *y, int n, double k,
                                                   double *fx, double *fy, int row)
{
    const __m256d xr = _mm256_loadu_pd(x + row);
    const __m256d yr = _mm256_loadu_pd(y + row);
    const __m256d kv = _mm256_set1_pd(k);
    const __m256d cap = _mm256_set1_pd(forceCap);
    const __m256d near = _mm256_set1_pd(coincidentDistance2);
    // Lane indices let each lane recognise its own node; the caller only passes rows with row + 3
    // below n.
    const __m256d rows = _mm256_setr_pd(row, row + 1, row + 2, row + 3);
    __m256d sx = _mm256_loadu_pd(fx + row);
    __m256d sy = _mm256_loadu_pd(fy + row);
    __m256d close = _mm256_setzero_pd();
    for (int i = 0; i < n; ++i) {
        // Self lanes have d2 of 0 and yield infinite or NaN terms; andnot with the self mask
        // clears those terms to zero.
        const __m256d self = _mm256_cmp_pd(rows, _mm256_set1_pd(i), _CMP_EQ_OQ);
        const __m256d dx = _mm256_sub_pd(xr, _mm256_set1_pd(x[i]));
        const __m256d dy = _mm256_sub_pd(yr, _mm256_set1_pd(y[i]));
        const __m256d d2 = _mm256_add_pd(_mm256_mul_pd(dx, dx), _mm256_mul_pd(dy, dy));
        // A close pair is only flagged here; the check after the loop returns false before
        // anything is stored.
        close = _mm256_or_pd(close, _mm256_andnot_pd(self, _mm256_cmp_pd(d2, near, _CMP_LT_OQ)));
        // min(cap, v) answers cap only when cap < v, as std::min(v, cap) does.
        const __m256d f = _mm256_min_pd(cap, _mm256_div_pd(kv, d2));
        const __m256d dist = _mm256_sqrt_pd(d2);
        const __m256d tx = _mm256_mul_pd(_mm256_div_pd(dx, dist), f);
        const __m256d ty = _mm256_mul_pd(_mm256_div_pd(dy, dist), f);
        sx = _mm256_add_pd(sx, _mm256_andnot_pd(self, tx));
        sy = _mm256_add_pd(sy, _mm256_andnot_pd(self, ty));
    }
    if (_mm256_movemask_pd(close) != 0)
        return false;
    _mm256_storeu_pd(fx + row, sx);
    _mm256_storeu_pd(fy + row, sy);
    return true;
}

bool hasAvx2()
{
    // Asked once and cached in a function-local static.
    static const bool supported = __builtin_cpu_supports("avx2");
    return supported;
}
#endif

// One pair of the plain loop.
inline void repelPair(const double *x, const double *y, int i, int j, double k, double &sxi, double &syi,
                      double *fx, double *fy, double (*draw)(void *), void *drawContext)
{
    double dx = x[i] - x[j];
    double dy = y[i] - y[j];
    double d2 = dx * dx + dy * dy;
    // A near-coincident pair gets a direction drawn from the caller's generator and the threshold
    // as its squared distance, so the force stays finite; draws follow pair order, so results
    // repeat for the same seed.
    if (d2 < coincidentDistance2) {
        dx = draw(drawContext);
        dy = draw(drawContext);
        d2 = coincidentDistance2;
    }
    // Node i's term accumulates locally while j takes the opposite push directly in fx.
    const double f = std::min(k / d2, forceCap);
    const double dist = std::sqrt(d2);
    sxi += dx / dist * f;
    syi += dy / dist * f;
    fx[j] -= dx / dist * f;
    fy[j] -= dy / dist * f;
}

void repelPairsScalar(const double *x, const double *y, int n, double k, double *fx, double *fy,
                      double (*draw)(void *), void *drawContext)
{
    // Each unordered pair is visited once, with i before j.
    for (int i = 0; i < n - 1; ++i) {
        double sxi = fx[i];
        double syi = fy[i];
        for (int j = i + 1; j < n; ++j)
            repelPair(x, y, i, j, k, sxi, syi, fx, fy, draw, drawContext);
        fx[i] = sxi;
        fy[i] = syi;
    }
}

#ifdef OLVANE_GRAPH_AVX2
// Four partners j at once; node i's own sum takes their terms one after another.
__attribute__((target("avx2"))) void repelPairsAvx2(const double *x, const double *y, int n, double k,
                                                    double *fx, double *fy, double (*draw)(void *),
                                                    void *drawContext)
{
    const __m256d kv = _mm256_set1_pd(k);
    const __m256d cap = _mm256_set1_pd(forceCap);
    const __m256d near = _mm256_set1_pd(coincidentDistance2);
    alignas(32) double tx[4];
    alignas(32) double ty[4];
    for (int i = 0; i < n - 1; ++i) {
        const __m256d xi = _mm256_set1_pd(x[i]);
        const __m256d yi = _mm256_set1_pd(y[i]);
        double sxi = fx[i];
        double syi = fy[i];
        int j = i + 1;
        // Blocks of four partners; a tail of fewer than four goes through repelPair below.
        for (; j + 4 <= n; j += 4) {
            const __m256d dx = _mm256_sub_pd(xi, _mm256_loadu_pd(x + j));
            const __m256d dy = _mm256_sub_pd(yi, _mm256_loadu_pd(y + j));
            const __m256d d2 = _mm256_add_pd(_mm256_mul_pd(dx, dx), _mm256_mul_pd(dy, dy));
            // If any partner in the block is close, the whole block goes through repelPair one at
            // a time, so draws happen in the scalar loop's order.
            if (_mm256_movemask_pd(_mm256_cmp_pd(d2, near, _CMP_LT_OQ)) != 0) {
                for (int jj = j; jj < j + 4; ++jj)
                    repelPair(x, y, i, jj, k, sxi, syi, fx, fy, draw, drawContext);
                continue;
            }
            const __m256d f = _mm256_min_pd(cap, _mm256_div_pd(kv, d2));
            const __m256d dist = _mm256_sqrt_pd(d2);
            const __m256d px = _mm256_mul_pd(_mm256_div_pd(dx, dist), f);
            const __m256d py = _mm256_mul_pd(_mm256_div_pd(dy, dist), f);
            _mm256_storeu_pd(fx + j, _mm256_sub_pd(_mm256_loadu_pd(fx + j), px));
            _mm256_storeu_pd(fy + j, _mm256_sub_pd(_mm256_loadu_pd(fy + j), py));
            _mm256_store_pd(tx, px);
            _mm256_store_pd(ty, py);
            // Added one lane at a time in j order rather than by a horizontal sum, keeping the
            // scalar addition order.
            sxi += tx[0];
            sxi += tx[1];
            sxi += tx[2];
            sxi += tx[3];
            syi += ty[0];
            syi += ty[1];
            syi += ty[2];
            syi += ty[3];
        }
        for (; j < n; ++j)
            repelPair(x, y, i, j, k, sxi, syi, fx, fy, draw, drawContext);
        fx[i] = sxi;
        fy[i] = syi;
    }
}
#endif

} // namespace

void repelPairs(const double *x, const double *y, int n, double k, double *fx, double *fy,
                double (*draw)(void *), void *drawContext)
{
#ifdef OLVANE_GRAPH_AVX2
    if (hasAvx2())
        return repelPairsAvx2(x, y, n, k, fx, fy, draw, drawContext);
#endif
    repelPairsScalar(x, y, n, k, fx, fy, draw, drawContext);
}

bool repelRows(const double *x, const double *y, int n, double k, double *fx, double *fy, int rowBegin,
               int rowEnd)
{
    int row = rowBegin;
#ifdef OLVANE_GRAPH_AVX2
    // Groups of four rows use AVX2; leftover rows, or all rows without AVX2, go through the scalar
    // row.
    if (hasAvx2()) {
        for (; row + 4 <= rowEnd; row += 4) {
            // Stops at the first failing row, leaving the later rows of the range unwritten.
            if (!repelRowsAvx2(x, y, n, k, fx, fy, row))
                return false;
        }
    }
#endif
    for (; row < rowEnd; ++row) {
        if (!repelRowScalar(x, y, n, k, fx, fy, row))
            return false;
    }
    return true;
}

RowWorkers::RowWorkers(int threads)
{
    // Starts threads − 1 workers because the thread calling run drains chunks too; 1 or fewer
    // starts none.
    for (int t = 1; t < threads; ++t)
        m_threads.emplace_back([this] { work(); });
}

RowWorkers::~RowWorkers()
{
    {
        // Stop is set under the mutex so a worker cannot miss it between checking and waiting.
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    for (std::thread &thread : m_threads)
        thread.join();
}

void RowWorkers::run(int chunks, const std::function<void(int)> &job)
{
    {
        std::lock_guard lock(m_mutex);
        // The job is held by pointer; it stays valid because run does not return until every chunk
        // is done. Bumping m_round is what wakes workers for this round.
        m_job = &job;
        m_chunks = chunks;
        m_next = 0;
        m_busy = 0;
        ++m_round;
    }
    m_wake.notify_all();
    drain();
    std::unique_lock lock(m_mutex);
    // Returns only when every chunk has been handed out and none is still running, so the caller's
    // buffers are complete.
    m_done.wait(lock, [this] { return m_next >= m_chunks && m_busy == 0; });
    // Cleared while the lock is still held, so a worker that wakes late finds no job and its drain
    // does nothing.
    m_job = nullptr;
}

void RowWorkers::drain()
{
    std::unique_lock lock(m_mutex);
    // Chunk numbers are claimed under the lock but the job runs unlocked, so chunks run in
    // parallel.
    while (m_job && m_next < m_chunks) {
        const int chunk = m_next++;
        ++m_busy;
        const std::function<void(int)> &job = *m_job;
        lock.unlock();
        job(chunk);
        lock.lock();
        --m_busy;
    }
    // Whichever thread finishes the last running chunk wakes run.
    if (m_next >= m_chunks && m_busy == 0)
        m_done.notify_all();
}

void RowWorkers::work()
{
    unsigned seen = 0;
    for (;;) {
        {
            std::unique_lock lock(m_mutex);
            // Waking only on stop or a new round means a worker joins each round at most once and
            // ignores spurious wakeups.
            m_wake.wait(lock, [&] { return m_stop || m_round != seen; });
            if (m_stop)
                return;
            seen = m_round;
        }
        drain();
    }
}

} // namespace olvane::pages::graphforces
