/*
 * Sums a minimum frame cost for a watch list without building a plan. One pass sorts the entries
 * into word spans, contacts and timer or counter points; each group then adds its share. Contacts
 * come after the words because they are tested against the sorted spans.
 */
#include "commands/planbound.h"

#include <algorithm>
#include <map>
#include <set>

namespace commands {

int planLowerBound(const WatchList& list) {
    int bound = 0;
    std::map<int, std::vector<std::pair<int, int>>> words; // word area -> watched word spans
    std::map<int, std::vector<WatchEntry>> contacts;       // word area -> its contacts
    int timerPoints = 0;
    for (const WatchEntry& e : list) {
        if (e.area == WatchArea::T || e.area == WatchArea::C) {
            ++timerPoints;
        } else if (e.isContact()) {
            // Relies on WatchArea listing the contact areas and their word areas in the same
            // order.
            contacts[int(e.area) - int(WatchArea::X) + int(WatchArea::WX)].push_back(e);
        } else {
            words[int(e.area)].push_back({e.address, e.lastAddress()});
        }
    }
    for (auto& [area, spans] : words) {
        std::sort(spans.begin(), spans.end());
        const int base =
            frameCost(singleFrame(WatchEntry{0, WatchFormat::Signed16, WatchArea(area)})) - 4;
        bound += base;
        for (std::size_t i = 0; i < spans.size(); ++i) {
            bound += 4 * (spans[i].second - spans[i].first + 1);
            if (i > 0) {
                // Words 10 and 13 leave a gap of 2, so 8 characters or `base`, whichever is less.
                // For the same word watched twice the gap is -1, and its -4 cancels the second
                // count.
                bound += std::min(4 * (spans[i].first - spans[i - 1].second - 1), base);
            }
        }
    }
    for (const auto& [area, cs] : contacts) {
        std::set<int> outside;
        const auto& spans = words[area];
        for (const WatchEntry& c : cs) {
            const int word = c.address / 16;
            if (spans.empty() || word < spans.front().first || word > spans.back().second) {
                // The set counts a word once: contacts 33 and 37 both lie in word 2 and add 4
                // together.
                outside.insert(word);
            }
        }
        bound += 4 * static_cast<int>(outside.size());
    }
    if (timerPoints > 0) {
        // Rounds up to whole frames of eight: 9 points cost 20 * 2 + 6 * 9 = 94.
        bound += 20 * ((timerPoints + 7) / 8) + 6 * timerPoints;
    }
    return bound;
}

} // namespace commands
