// Copying one fetched value into a caller's buffer in its external type.
#pragma once

#include <cstdint>

#include "zancommon/protocol.h"

namespace zantir::client {

// A define: where fetch puts the value of one column.
struct OutputBinding {
    void* buffer = nullptr;
    int length = 0;
    int extType = 5;
    int16_t* indicator = nullptr;
    uint16_t* returnedLength = nullptr;
    uint16_t* columnCode = nullptr;
};

// Returns true when ext is an external type fetch can fill (3, 4, 5, 8).
bool IsSupportedExtType(int ext);
// Fills the binding with value (NULL: indicator -1). Returns the column code: 0, kNullValue for
// NULL, kTruncated when the text was cut to fit, kInvalidNumber when a number was asked for and the
// value is not one.
uint16_t FillBinding(const common::WireValue& value, const OutputBinding& out);

}  // namespace zantir::client
