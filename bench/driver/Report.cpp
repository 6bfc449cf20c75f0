#include "bench/driver/Report.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

namespace lmbench {

namespace {
const char* VerdictText(Verdict v) {
    switch (v) {
    case Verdict::Met: return "met";
    case Verdict::Missed: return "MISSED";
    case Verdict::Info: return "";
    case Verdict::Failed: return "FAILED";
    }
    return "";
}
}  // namespace

std::string Format(const char* format, ...) {
    char buffer[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return buffer;
}

std::string Ratio(double value, double base) { return base > 0 ? Format("%.2fx", value / base) : "-"; }
Verdict AtMost(double value, double limit) { return value <= limit ? Verdict::Met : Verdict::Missed; }
Verdict AtLeast(double value, double limit) { return value >= limit ? Verdict::Met : Verdict::Missed; }

int Report::Print() const {
    const char* heads[] = {"figure", "anchor", "monitor", "ratio", "target", ""};
    size_t width[6] = {};
    for (int i = 0; i < 6; ++i) width[i] = std::char_traits<char>::length(heads[i]);
    for (const Row& r : m_rows) {
        const std::string cells[] = {r.figure, r.floor, r.monitor, r.ratio, r.target, VerdictText(r.verdict)};
        for (int i = 0; i < 6; ++i) width[i] = std::max(width[i], cells[i].size());
    }
    auto line = [&](const std::string(&cells)[6]) {
        std::string out = "|";
        for (int i = 0; i < 6; ++i) out += " " + cells[i] + std::string(width[i] - cells[i].size(), ' ') + " |";
        std::printf("%s\n", out.c_str());
    };
    line({heads[0], heads[1], heads[2], heads[3], heads[4], heads[5]});
    std::string rule = "|";
    for (int i = 0; i < 6; ++i) rule += std::string(width[i] + 2, '-') + "|";
    std::printf("%s\n", rule.c_str());
    int bad = 0;
    for (const Row& r : m_rows) {
        line({r.figure, r.floor, r.monitor, r.ratio, r.target, VerdictText(r.verdict)});
        if (r.verdict == Verdict::Missed || r.verdict == Verdict::Failed) ++bad;
    }
    if (!m_notes.empty()) std::printf("\n");
    for (const std::string& note : m_notes) std::printf("- %s\n", note.c_str());
    std::fflush(stdout);
    return bad;
}

}  // namespace lmbench
