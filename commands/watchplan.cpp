// The watch list's frames: the cost model, the frames that read a list at the fewest characters
// of it, and the frame of one entry alone.
#include "commands/watchlist.h"

#include "commands/watchwords.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace commands {

using detail::firstWord;
using detail::hasBitField;
using detail::lastWord;
using detail::wordAreaOf;

std::optional<WatchArea> detail::wordAreaOf(const WatchEntry& e) {
    switch (e.area) {
    case WatchArea::X:
        return WatchArea::WX;
    case WatchArea::Y:
        return WatchArea::WY;
    case WatchArea::R:
        return WatchArea::WR;
    case WatchArea::L:
        return WatchArea::WL;
    case WatchArea::T:
    case WatchArea::C:
        return std::nullopt;
    case WatchArea::DT:
    case WatchArea::LD:
    case WatchArea::FL:
    case WatchArea::WX:
    case WatchArea::WY:
    case WatchArea::WR:
    case WatchArea::WL:
    case WatchArea::SV:
    case WatchArea::EV:
        break;
    }
    return e.area;
}

int detail::firstWord(const WatchEntry& e) {
    return hasBitField(e.area) ? e.address / 16 : e.address;
}

int detail::lastWord(const WatchEntry& e) {
    return hasBitField(e.area) ? e.address / 16 : e.lastAddress();
}

namespace {

protocol::Message wordCommand(WatchArea area, int first, int last, int station) {
    switch (area) {
    case WatchArea::LD:
        return protocol::readData(protocol::kLinkRegisters, first, last, station);
    case WatchArea::FL:
        return protocol::readData(protocol::kFileRegisters, first, last, station);
    case WatchArea::WX:
    case WatchArea::WY:
    case WatchArea::WR:
    case WatchArea::WL:
        return protocol::readContactWords(areaPrefix(area).back(), first, last, station);
    case WatchArea::SV:
        return protocol::readSetValues(first, last, station);
    case WatchArea::EV:
        return protocol::readElapsedValues(first, last, station);
    case WatchArea::DT:
    case WatchArea::X:
    case WatchArea::Y:
    case WatchArea::R:
    case WatchArea::L:
    case WatchArea::T:
    case WatchArea::C:
        break;
    }
    return protocol::readRegisters(first, last, station);
}

WatchFrame wordFrame(WatchArea area, int first, int last, int station = 1) {
    return {first, last, wordCommand(area, first, last, station), area, {}};
}

WatchFrame contactsFrame(std::vector<WatchEntry> points, int station = 1) {
    QStringList addresses;
    for (const WatchEntry& p : points) {
        addresses.append(protocol::contactAddress(areaPrefix(p.area).front(), p.address));
    }
    const int last = static_cast<int>(points.size()) - 1;
    return {0, last, protocol::readContacts(addresses, station), WatchArea::X, std::move(points)};
}

// The fixed cost of a word frame of an area and of an RCP frame, and what each word or point adds.
int wordFrameBase(WatchArea area) {
    return protocol::exchangeCharacters(wordCommand(area, 0, 0, 1)) - 4;
}
constexpr int kWordCost = 4;
int contactsCost(int points) {
    if (points <= 0) {
        return 0;
    }
    const int frames = (points + kMaxFramePoints - 1) / kMaxFramePoints;
    // A frame's own characters, sent and back, and what each point adds to both (its address
    // out, its state back), as the builder makes them.
    static const int perFrame = protocol::exchangeCharacters(protocol::readContacts({}));
    static const int perPoint =
        protocol::exchangeCharacters(protocol::readContacts({QStringLiteral("X0000")})) - perFrame;
    return frames * perFrame + points * perPoint;
}

constexpr int kInfinity = std::numeric_limits<int>::max() / 4;

// What one word area needs read: a span of words that must be read (a word entry), or the word of
// some contacts that may be read here or as RCP points instead.
struct Need {
    int first = 0;
    int last = 0;
    std::vector<WatchEntry> contacts; // empty: the words must be read
};

// The cheapest reading of one word area for each count of its contacts left to RCP frames:
// cost[r], and the frames that give it. Needs sorted by word, disjoint.
struct AreaPlan {
    std::vector<int> cost; // by contacts left over; kInfinity where no plan leaves that many
    // choice[i][r]: how needs 0..i-1 end: -1 the last need left to RCP, j >= 0 a frame over needs
    // j..i-1.
    std::vector<std::vector<int>> choice;
};

AreaPlan planArea(WatchArea area, const std::vector<Need>& needs, int spare) {
    const int n = static_cast<int>(needs.size());
    const int base = wordFrameBase(area);
    std::vector<std::vector<int>> dp(n + 1, std::vector<int>(spare + 1, kInfinity));
    AreaPlan plan;
    plan.choice.assign(n + 1, std::vector<int>(spare + 1, -2));
    dp[0][0] = 0;
    for (int i = 1; i <= n; ++i) {
        const Need& need = needs[i - 1];
        const int c = static_cast<int>(need.contacts.size());
        for (int r = 0; r <= spare; ++r) {
            int best = kInfinity;
            int pick = -2;
            // Frames over needs j..i-1, the latest start first: of equal costs the first frames
            // are then the longest, as a greedy merge would give.
            for (int j = i - 1; j >= 0 && need.last - needs[j].first + 1 <= kMaxFrameWords; --j) {
                if (dp[j][r] >= kInfinity) {
                    continue;
                }
                const int cost = dp[j][r] + base + kWordCost * (need.last - needs[j].first + 1);
                if (cost < best) {
                    best = cost;
                    pick = j;
                }
            }
            if (c > 0 && r >= c && dp[i - 1][r - c] < best) {
                best = dp[i - 1][r - c];
                pick = -1;
            }
            dp[i][r] = best;
            plan.choice[i][r] = pick;
        }
    }
    plan.cost = dp[n];
    return plan;
}

// The frames of an area's plan leaving `r` contacts over, and those contacts.
void framesOf(WatchArea area, const std::vector<Need>& needs, const AreaPlan& plan, int r,
              std::vector<WatchFrame>& frames, std::vector<WatchEntry>& left) {
    std::vector<WatchFrame> mine;
    for (int i = static_cast<int>(needs.size()); i > 0;) {
        const int pick = plan.choice[i][r];
        if (pick == -1) {
            const Need& need = needs[i - 1];
            left.insert(left.end(), need.contacts.begin(), need.contacts.end());
            r -= static_cast<int>(need.contacts.size());
            --i;
        } else {
            mine.push_back(wordFrame(area, needs[pick].first, needs[i - 1].last));
            i = pick;
        }
    }
    frames.insert(frames.end(), mine.rbegin(), mine.rend());
}

} // namespace

bool WatchFrame::holds(const WatchEntry& e) const {
    if (readsContacts()) {
        return std::find(points.begin(), points.end(), e) != points.end();
    }
    return wordAreaOf(e) == area && firstWord(e) >= first && lastWord(e) <= last;
}

int frameCost(const WatchFrame& frame) {
    return protocol::exchangeCharacters(frame.message);
}

int planCost(const std::vector<WatchFrame>& frames) {
    int sum = 0;
    for (const WatchFrame& f : frames) {
        sum += frameCost(f);
    }
    return sum;
}

std::vector<WatchFrame> planFrames(const WatchList& list) {
    // Every word area on its own (exact, by dynamic programming over its sorted needs); the areas
    // whose contacts may go to RCP frames then share out how many do, so that the RCP frames and
    // the word frames together cost least.
    constexpr WatchArea kWordAreas[] = {WatchArea::DT, WatchArea::LD, WatchArea::FL,
                                        WatchArea::WX, WatchArea::WY, WatchArea::WR,
                                        WatchArea::WL, WatchArea::SV, WatchArea::EV};
    std::vector<WatchEntry> points; // T and C: RCP only
    std::vector<WatchFrame> frames;
    struct Planned {
        WatchArea area;
        std::vector<Need> needs;
        AreaPlan plan;
        int spare = 0;
    };
    std::vector<Planned> planned;
    for (WatchArea area : kWordAreas) {
        std::vector<Need> needs;
        std::vector<WatchEntry> contacts;
        for (const WatchEntry& e : list) {
            if (wordAreaOf(e) != area) {
                continue;
            }
            if (e.isContact()) {
                contacts.push_back(e);
            } else {
                needs.push_back({e.address, e.lastAddress(), {}});
            }
        }
        std::sort(contacts.begin(), contacts.end(),
                  [](const WatchEntry& a, const WatchEntry& b) { return a.address < b.address; });
        for (const WatchEntry& c : contacts) {
            const int word = c.address / 16;
            const bool covered = std::any_of(needs.begin(), needs.end(), [&](const Need& n) {
                return n.contacts.empty() && n.first <= word && word <= n.last;
            });
            if (covered) {
                continue; // read with the word it lies in, at no cost of its own
            }
            auto same = std::find_if(needs.begin(), needs.end(), [&](const Need& n) {
                return !n.contacts.empty() && n.first == word;
            });
            if (same == needs.end()) {
                needs.push_back({word, word, {c}});
            } else {
                same->contacts.push_back(c);
            }
        }
        if (needs.empty()) {
            continue;
        }
        std::sort(needs.begin(), needs.end(),
                  [](const Need& a, const Need& b) { return a.first < b.first; });
        int spare = 0;
        for (const Need& n : needs) {
            spare += static_cast<int>(n.contacts.size());
        }
        planned.push_back({area, needs, planArea(area, needs, spare), spare});
    }
    for (const WatchEntry& e : list) {
        if (!wordAreaOf(e)) {
            points.push_back(e);
        }
    }
    // Share out the contacts left over: best[k][r], the cheapest plan of the first k areas leaving
    // r contacts over (a min-plus sum over the areas).
    const int k = static_cast<int>(planned.size());
    int total = 0;
    for (const Planned& p : planned) {
        total += p.spare;
    }
    std::vector<std::vector<int>> best(k + 1, std::vector<int>(total + 1, kInfinity));
    std::vector<std::vector<int>> mine(k + 1, std::vector<int>(total + 1, 0));
    best[0][0] = 0;
    for (int a = 0; a < k; ++a) {
        for (int r = 0; r <= total; ++r) {
            if (best[a][r] >= kInfinity) {
                continue;
            }
            for (int x = 0; x <= planned[a].spare && r + x <= total; ++x) {
                const int cost = best[a][r] + planned[a].plan.cost[x];
                if (planned[a].plan.cost[x] < kInfinity && cost < best[a + 1][r + x]) {
                    best[a + 1][r + x] = cost;
                    mine[a + 1][r + x] = x;
                }
            }
        }
    }
    const int fixedPoints = static_cast<int>(points.size());
    int leftOver = 0;
    for (int r = 0, cheapest = kInfinity; r <= total; ++r) {
        if (best[k][r] < kInfinity && best[k][r] + contactsCost(r + fixedPoints) < cheapest) {
            cheapest = best[k][r] + contactsCost(r + fixedPoints);
            leftOver = r;
        }
    }
    std::vector<int> shares(k);
    for (int a = k, r = leftOver; a > 0; --a) {
        shares[a - 1] = mine[a][r];
        r -= mine[a][r];
    }
    std::vector<WatchEntry> left;
    for (int a = 0; a < k; ++a) {
        framesOf(planned[a].area, planned[a].needs, planned[a].plan, shares[a], frames, left);
    }
    // The RCP points in the order of the list, eight to a frame.
    std::vector<WatchEntry> all;
    for (const WatchEntry& e : list) {
        if (std::find(left.begin(), left.end(), e) != left.end() ||
            std::find(points.begin(), points.end(), e) != points.end()) {
            all.push_back(e);
        }
    }
    for (std::size_t i = 0; i < all.size(); i += kMaxFramePoints) {
        const auto end =
            all.begin() + static_cast<std::ptrdiff_t>(std::min(all.size(), i + kMaxFramePoints));
        frames.push_back(contactsFrame({all.begin() + static_cast<std::ptrdiff_t>(i), end}));
    }
    return frames;
}

WatchFrame singleFrame(const WatchEntry& e, int station) {
    if (e.isContact()) {
        return contactsFrame({e}, station);
    }
    return wordFrame(e.area, e.address, e.lastAddress(), station);
}

} // namespace commands
