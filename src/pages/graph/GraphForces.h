#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace olvane::pages::graphforces {

// Nodes closer than this (squared distance) are separated at random instead of repelled.
inline constexpr double coincidentDistance2 = 0.01;
inline constexpr double forceCap = 1200;

// The pairwise repulsion felt by the nodes in [rowBegin, rowEnd): for each such node the sum,
// in ascending order of the other node's index, of its push from every other node, added to
// fx and fy. The terms and their order are those of the loop over unordered pairs (whose
// "−=" on the second node adds the same term with both signs flipped), so the sums are the
// same to the last bit. Returns false as soon as some pair is coincident: the separation draws
// random numbers in pair order, which only the pair loop reproduces.
bool repelRows(const double *x, const double *y, int n, double k, double *fx, double *fy, int rowBegin,
               int rowEnd);

// The pairwise repulsion over every unordered pair (i < j, i outer, j inner, in that order):
// the push of each pair is added to node i and taken from node j, and a coincident pair is
// given the direction of the next two values of draw(). Vectorised across j without changing
// any sum's order, so it equals the plain pair loop to the last bit.
void repelPairs(const double *x, const double *y, int n, double k, double *fx, double *fy,
                double (*draw)(void *), void *drawContext);

// A few threads that share out chunks of one job and wait for each other; the caller works too.
class RowWorkers
{
public:
    explicit RowWorkers(int threads);
    ~RowWorkers();
    RowWorkers(const RowWorkers &) = delete;
    RowWorkers &operator=(const RowWorkers &) = delete;

    int threads() const { return int(m_threads.size()) + 1; }
    // Calls job(chunk) for every chunk in [0, chunks) across the threads; returns when all ended.
    void run(int chunks, const std::function<void(int)> &job);

private:
    void work();
    void drain();

    std::vector<std::thread> m_threads;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_done;
    const std::function<void(int)> *m_job = nullptr;
    int m_chunks = 0;
    int m_next = 0;
    int m_busy = 0;
    unsigned m_round = 0;
    bool m_stop = false;
};

} // namespace olvane::pages::graphforces
