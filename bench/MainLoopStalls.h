#pragma once

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <ctime>
#include <functional>

// How long the main loop stops answering while something runs, for the benchmarks that hold a
// budget for it.
namespace olvane::bench {

inline double ms(qint64 nanoseconds)
{
    return double(nanoseconds) / 1e6;
}

// CPU time the main thread has used: on a busy machine a wall-clock gap may be time spent waiting
// for a processor, which this does not count.
inline qint64 threadCpuNs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

struct LoopStalls {
    qint64 took = 0;         // from start() until done() held
    qint64 longestGap = 0;   // the largest gap between two ticks of a 1 ms timer
    qint64 longestGapAt = 0; // when it ended, from start()
    qint64 longestCpu = 0;   // the most CPU time the main thread used between two ticks
};

// Calls start(), then runs the event loop until done() holds, asked on every tick of a 1 ms
// timer; what done() itself does (a last repaint) counts as part of its tick.
inline LoopStalls watchMainLoop(const std::function<void()> &start, const std::function<bool()> &done)
{
    LoopStalls stalls;
    QElapsedTimer clock;
    qint64 lastTick = 0;
    qint64 lastCpu = threadCpuNs();
    QEventLoop loop;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(1);
    const auto tick = [&] {
        const qint64 now = clock.nsecsElapsed();
        const qint64 cpu = threadCpuNs();
        if (now - lastTick > stalls.longestGap) {
            stalls.longestGap = now - lastTick;
            stalls.longestGapAt = now;
        }
        stalls.longestCpu = std::max(stalls.longestCpu, cpu - lastCpu);
        lastTick = now;
        lastCpu = cpu;
    };
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        tick();
        if (!done())
            return;
        tick();
        stalls.took = lastTick;
        loop.quit();
    });
    clock.start();
    ticker.start();
    start();
    loop.exec();
    return stalls;
}

} // namespace olvane::bench
