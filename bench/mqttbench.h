#pragma once
// The plant network at scale: N fp0sim at 115200 baud, N `fp0ctl bridge --gap 0` (one per
// simulator) and one mosquitto of the run's own on 127.0.0.1. Each bridge's CPU and memory, the
// messages a subscriber to everything receives, and how soon a value changed in a simulator
// reaches that subscriber.

#include "bench/options.h"

#include <QString>

#include <vector>

namespace bench {

// DT0 is set on each line this often; the lines take their turns spread over it.
constexpr int kMqttChangeEveryMs = 200;

struct Spread {
    int n = 0;
    double median = 0;
    double p99 = 0;
    double max = 0;
};

struct MqttRow {
    int lines = 0;
    double seconds = 0;
    Spread cpuPercent; // each bridge's, % of a core
    Spread rssMb;      // each bridge's resident memory at the end
    double brokerCpuPercent = 0;
    double brokerRssMb = 0;
    double messagesPerSecond = 0; // received by the subscriber to #
    int changes = 0;              // values set in the simulators
    int heard = 0;                // of them, received by the subscriber
    Spread latencyMs;             // set in fp0sim -> PREFIX/DT0 with that value at the subscriber
};

// The rows of this run (N = 1, 10, 50; the short run N = 1 only), or an empty list and `whyNot`
// when the broker cannot be had: missing, or refusing.
std::vector<MqttRow> measureMqtt(const Options& o, QString& whyNot);

} // namespace bench
