// The table the benchmark prints: one row per figure, the anchor's value (the
// program the figure is judged against, named in the cell: the design floor
// for what the design adds, the bare floor for start-up, memory and the
// sheet count) and the monitor's side by side, their ratio and the target.
#pragma once
#include <string>
#include <vector>

namespace lmbench {

enum class Verdict { Met, Missed, Info, Failed };

struct Row {
    std::string figure;
    std::string floor;    // the anchor's value (or the context it is measured against)
    std::string monitor;  // the monitor's value
    std::string ratio;
    std::string target;
    Verdict verdict = Verdict::Info;
};

class Report {
public:
    void Add(Row row) { m_rows.push_back(std::move(row)); }
    void Note(std::string note) { m_notes.push_back(std::move(note)); }
    // Prints the table and the notes to stdout; returns how many rows missed
    // their target or failed.
    int Print() const;

private:
    std::vector<Row> m_rows;
    std::vector<std::string> m_notes;
};

// printf-style formatting into a std::string.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
// "1.07x"; "-" when the base is 0.
std::string Ratio(double value, double base);
Verdict AtMost(double value, double limit);
Verdict AtLeast(double value, double limit);

}  // namespace lmbench
