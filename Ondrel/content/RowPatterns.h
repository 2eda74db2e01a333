#pragma once

#include "Rx.h"

#include <QList>

#include <memory>
#include <vector>

namespace Rx {

// The pattern of one row of a clue table (its `words`, matched ignoring case). The rows'
// patterns are compiled once, on first use, in the table's order; `table` is the one table
// of its row type.
template<typename Row>
const Pattern &rowPattern(const QList<Row> &table, const Row &row)
{
    static const auto compiled = [&table] {
        std::vector<std::unique_ptr<const Pattern>> list;
        for (const Row &each : table)
            list.push_back(std::make_unique<const Pattern>(each.words, CaseInsensitive));
        return list;
    }();
    return *compiled[&row - table.data()];
}

} // namespace Rx
