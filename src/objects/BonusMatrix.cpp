/*
 * Reads a list of abbreviations with their GUIDs and a square table labelled with those
 * abbreviations, then answers lookups by a pair of GUIDs. The abbreviations have to be read before
 * the table, because the row and column indices are resolved once, at the end of the table read,
 * and a later list does not rebuild them. Labels on both sides pass through the same upper-casing,
 * so the files may differ in case. Doubtful entries are logged and skipped, while an unusable
 * header leaves no table at all.
 */
#include "objects/BonusMatrix.h"

#include "core/Logger.h"
#include "core/PathFunctions.h"
#include "core/DataLines.h"

namespace {

std::string Upper(std::string_view text)
{
    std::string out(text);
    MakeUpperUmlaut(out);
    return out;
}
} // namespace

bool CBonusMatrix::AbbrviationList(const std::string& path)
{
    CDataLines lines("");
    if (!CDataLines::FromFile(path, lines)) {
        // The old list goes even when the new file is missing, so the next table is not resolved
        // against stale GUIDs.
        abbreviations.clear();
        Logger().Warning("Konnte Datei %s nicht \xf6" "ffnen.\n", path.c_str());
        return false;
    }
    ReadAbbreviations(lines);
    return true;
}

void CBonusMatrix::ReadAbbreviations(CDataLines& lines)
{
    abbreviations.clear();
    std::string line;
    while (lines.Next(line)) {
        // A '#', '/' or '*' anywhere cuts off the rest of the line, so none of them can be part of
        // an abbreviation.
        const std::string_view text = TrimText(std::string_view(line).substr(0, line.find_first_of("#/*")));
        if (text.empty())
            continue;
        const size_t sep = text.find_first_of(DATA_FIELD_SEPARATORS);
        // A line without a second field gets GUID 0 and is refused below just like an explicit 0.
        // This also means that sep is a real position from here on.
        const GUID guid = sep == std::string_view::npos ? 0 : AtoiText(text.substr(sep + 1));
        if (guid == 0) {
            Logger().Warning("AbbrviationList: Zeile %d ohne g\xfcltige GUID, \xfc" "bersprungen.\n", lines.LineNumber());
            continue;
        }
        if (sep > BONUS_ABBREVIATION_MAX) {
            Logger().Warning("AbbrviationList: Bezeichner in Zeile %d ist zu lang, \xfc" "bersprungen.\n",
                             lines.LineNumber());
            continue;
        }
        const std::string abbreviation = Upper(text.substr(0, sep));
        // emplace keeps the existing entry, so of two equal abbreviations the first one in the
        // file wins.
        auto [it, added] = abbreviations.emplace(abbreviation, guid);
        if (!added)
            Logger().Warning("AbbrviationList: Doppelter Eintrag: Die GUIDs %d und %d haben den gleichen Bezeichner\n",
                             it->second, guid);
    }
}

bool CBonusMatrix::ReadTable(const std::string& path)
{
    CDataLines lines("");
    if (!CDataLines::FromFile(path, lines)) {
        // ReadTableLines, which clears the table itself, is not reached on this path.
        data.clear();
        rows.clear();
        columns.clear();
        N = 0;
        Logger().Warning("Konnte Datei %s nicht \xf6" "ffnen.\n", path.c_str());
        return false;
    }
    return ReadTableLines(lines);
}

bool CBonusMatrix::ReadTableLines(CDataLines& lines)
{
    data.clear();
    rows.clear();
    columns.clear();
    N = 0;
    std::string line;
    if (!lines.Next(line)) {
        Logger().Warning("Bonusmatrix: Tabellenkopf fehlt.\n");
        return false;
    }
    // Every single blank or tab separates, so two in a row make an empty label.
    const std::string header = Upper(TrimText(line));
    std::vector<std::string> columnLabels;
    for (size_t start = 0;;) {
        const size_t sep = header.find_first_of(DATA_FIELD_SEPARATORS, start);
        // At the last label sep is npos and the count becomes huge; substr cuts it to the end of
        // the header.
        columnLabels.emplace_back(TrimText(std::string_view(header).substr(start, sep - start)));
        if (columnLabels.back().size() > BONUS_ABBREVIATION_MAX) {
            Logger().Warning("Bonusmatrix: Spaltenbezeichner %d ist zu lang, Tabelle abgewiesen.\n",
                             static_cast<int>(columnLabels.size()));
            return false;
        }
        if (columnLabels.size() > static_cast<size_t>(BONUS_MATRIX_MAX_COLUMNS)) {
            Logger().Warning("Bonusmatrix: Mehr als %d Spalten, Tabelle abgewiesen.\n", BONUS_MATRIX_MAX_COLUMNS);
            return false;
        }
        if (sep == std::string::npos)
            break;
        start = sep + 1;
    }
    // At least 1, as the loop stores a label before it can end. The header has no corner cell: its
    // first label names column 0 and also row 0.
    const int32_t n = static_cast<int32_t>(columnLabels.size());
    data.assign(static_cast<size_t>(n) * static_cast<size_t>(n), 0);
    N = n;

    // A row is taken only under the label of its own column: a refused row must not move the
    // rows after it away from their data.
    std::vector<std::string> rowLabels;
    int32_t r = 0;
    while (lines.Next(line)) {
        if (TrimText(line).empty())
            continue;
        const size_t sep = line.find_first_of(DATA_FIELD_SEPARATORS);
        const std::string label = Upper(sep == std::string::npos ? TrimText(line) : std::string_view(line).substr(0, sep));
        // Rows must follow the order of the columns. With columns A B C and rows A X B C, X is
        // dropped while r stays 1, so B still lands in row 1.
        if (r >= N || label != columnLabels[static_cast<size_t>(r)]) {
            Logger().Warning("Zeilenbezeichner stimmt nicht mit Spaltenbezeichner \xfc" "berein. Zeile %d\n", r + 1);
            continue;
        }
        rowLabels.push_back(label);
        if (sep != std::string::npos) {
            // Once no separator is left, the remaining text stands for every further column.
            std::string_view rest = TrimText(std::string_view(line).substr(sep + 1));
            // With four columns, "A 5 7" fills the row with 5, 7, 7, 7. Values beyond the last
            // column are ignored, and a row with only a label keeps its zeros.
            for (int32_t j = 0; j < N; ++j) {
                const size_t next = rest.find_first_of(DATA_FIELD_SEPARATORS);
                data[static_cast<size_t>(r) * static_cast<size_t>(N) + static_cast<size_t>(j)] =
                    AtoiText(rest.substr(0, next));
                if (next != std::string_view::npos)
                    rest.remove_prefix(next + 1);
            }
        }
        ++r;
    }
    BuildIndex(columnLabels, columns);
    BuildIndex(rowLabels, rows);
    return true;
}

void CBonusMatrix::BuildIndex(const std::vector<std::string>& labels, std::map<GUID, int32_t>& index) const
{
    for (size_t k = 0; k < labels.size(); ++k) {
        auto it = abbreviations.find(labels[k]);
        // An unknown label keeps its place in the data, so the positions of the labels after it
        // stay right; it just cannot be looked up.
        if (it == abbreviations.end()) {
            Logger().Warning("Unbekannte Abk\xfc" "rzung: '%s' -> F\xfc" "hrt zu l\xfc" "ckenhafter Bonusmatrix\n",
                             labels[k].c_str());
            continue;
        }
        // If two labels share a GUID, the later position replaces the earlier one.
        index[it->second] = static_cast<int32_t>(k);
    }
}

int32_t CBonusMatrix::Lookup(GUID row, GUID column) const
{
    if (data.empty())
        return 0;
    auto r = rows.find(row);
    auto c = columns.find(column);
    if (r == rows.end() || c == columns.end())
        return 0;
    // Row by row: with N = 3, row 1 and column 2 read element 5. The indices stay below N because
    // the reader takes no more than N rows.
    return data[static_cast<size_t>(r->second) * static_cast<size_t>(N) + static_cast<size_t>(c->second)];
}
