#pragma once
// What a run prints: the table of figures and ratios on stdout, with what explains them, and notes
// on stderr.

#include "bench/beside.h"
#include "bench/lines.h"
#include "bench/measurements.h"
#include "bench/mqttbench.h"
#include "bench/options.h"

#include <QString>

namespace bench {

void report(const Options& o, const LaunchFigures& launch, const SideBySide& paced,
            const SideBySide& unpaced, const ClickFigures& clicks);

// The rates, gaps and transports, each cycle against its optimum, and the TCP take-up.
void reportLines(const Options& o, const std::vector<LineRow>& rows, const TakeUpFigures& takeUp);

// What an exchange costs fp0panel at the default line (`paced`) and at 115200 baud with gap 0
// over a pty (`fast`, if measured; else `fastWhyNot`): CPU, system calls and wake-ups.
void reportExchangeCost(const SideBySide& paced, const LineRow* fast, const QString& fastWhyNot);

// The bridges on one broker: each count of lines a row, or why it could not be measured.
void reportMqtt(const Options& o, const std::vector<MqttRow>& rows, const QString& whyNot);

// A line on stderr: how far the run has come, or what it saw beside the figures.
void note(const QString& text);

} // namespace bench
