// Times decoding a list of 10,000 memories (about 5 MB) into records against
// QJsonDocument::fromJson alone on the same bytes.

#include "model/MemoryRecords.h"

#include <QElapsedTimer>
#include <QJsonDocument>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace olvane::model;

namespace {

QByteArray memoryList(int count)
{
    QByteArray out;
    // Reserving about 560 bytes per record up front keeps the buffer from being reallocated again
    // and again while 10,000 records are appended.
    out.reserve(count * 560);
    out += '[';
    const QByteArray filler =
        "Met with the design team to review the onboarding flow; agreed to keep the import "
        "step optional, move the model download behind a progress sheet and revisit the "
        "empty states before the beta. Follow up with Dana about caf\\u00e9 \\\"quotes\\\" "
        "and the\\nsecond line. ";
    const char *types[] = {"episodic", "semantic", "procedural", "fact"};
    const char *states[] = {"generated", "activated", "merged", "archived"};
    for (int i = 0; i < count; ++i) {
        // A comma goes before every element except the first, which keeps the array valid JSON.
        if (i)
            out += ',';
        out += "{\"id\":\"";
        // The hex prefix makes each id distinct and eight digits long: i = 0 gives "10000000" and
        // i = 9999 gives "1000270f".
        out += QByteArray::number(0x10000000 + i, 16);
        out += "-4f1c-4a2b-9c3d-1234567890ab\",\"content\":\"";
        out += filler;
        // This adds 0 to 39 extra bytes, so the records are not all the same size.
        out += filler.left(i % 40);
        out += "\",\"memory_type\":\"";
        // The type and the lifecycle cycle together, so record 5 is "semantic" and "activated".
        out += types[i % 4];
        out += "\",\"lifecycle\":\"";
        out += states[i % 4];
        out += "\",\"importance\":";
        // Importance runs from 0.05 to 0.94: i = 89 gives 0.05 + 0.89.
        out += QByteArray::number(0.05 + (i % 90) / 100.0);
        out += ",\"evergreen\":";
        // Every seventh record (i = 0, 7, 14, …) is evergreen.
        out += i % 7 == 0 ? "true" : "false";
        out += ",\"tags\":[\"work\",\"project-";
        out += QByteArray::number(i % 13);
        out += "\",\"meeting\"],\"space\":\"user\",\"created_at\":\"2026-03-";
        // The day runs from 10 to 27.
        out += QByteArray::number(10 + i % 18);
        out += "T09:12:44.123456Z\"}";
    }
    out += ']';
    return out;
}

double medianMs(std::vector<double> samples)
{
    std::sort(samples.begin(), samples.end());
    // This takes the middle element of the sorted copy: with 15 samples it is index 7, the eighth
    // smallest.
    return samples[samples.size() / 2];
}

} // namespace

int main()
{
    const int count = 10000;
    const int repetitions = 15;
    // The bytes are built once, outside the loop, so only parsing and decoding are timed.
    const QByteArray json = memoryList(count);

    std::vector<double> parseTimes;
    std::vector<double> decodeTimes;
    for (int r = 0; r < repetitions; ++r) {
        {
            QElapsedTimer timer;
            timer.start();
            const QJsonDocument document = QJsonDocument::fromJson(json);
            parseTimes.push_back(timer.nsecsElapsed() / 1e6);
            // A wrong element count ends the run with status 1 before the decoder is timed.
            if (document.array().size() != count)
                return 1;
        }
        {
            QElapsedTimer timer;
            timer.start();
            const auto memories = decodeJson<QList<MemoryUnit>>(json);
            decodeTimes.push_back(timer.nsecsElapsed() / 1e6);
            // decodeJson's result tests false on failure and then carries an error with a
            // description, which is printed.
            if (!memories || memories->size() != count) {
                std::fprintf(stderr, "decoding failed: %s\n",
                             memories ? "wrong count" : qPrintable(memories.error().description()));
                return 1;
            }
        }
    }

    const double parse = medianMs(parseTimes);
    const double decode = medianMs(decodeTimes);
    std::printf("memories: %d, bytes: %lld, repetitions: %d (median)\n", count,
                static_cast<long long>(json.size()), repetitions);
    std::printf("QJsonDocument::fromJson: %.2f ms\n", parse);
    std::printf("decode into MemoryUnit:  %.2f ms\n", decode);
    // The budget is only printed: the exit status is 0 whenever both loops succeed.
    std::printf("ratio decode/parse:      %.2f (budget 2.00)\n", decode / parse);
    return 0;
}
