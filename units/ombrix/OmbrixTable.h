#pragma once

// This unit's rows of the deviation table (unit 1 measured on the bench).

#include "client/hw/unit/HwUnitTable.h"

namespace qelmora::unit::tables
{

struct Ombrix
{
    static const Table table;
};

} // namespace qelmora::unit::tables
