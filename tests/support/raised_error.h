#pragma once

#include "platform/runtime/errors.h"

namespace testing_support
{

/// The number of the run-time error that `f` raises, 0 when it raises none.
template <typename F> int RaisedNumber(F &&f)
{
    try {
        f();
    } catch (const runtime::Error &e) {
        return e.number();
    }
    return 0;
}

} // namespace testing_support
