#include "platform/runtime/variant.h"

#include "platform/runtime/errors.h"

#include <cmath>

namespace runtime {

Currency Currency::fromDouble(double d)
{
    const double scaled = std::round(d * double(Scale));
    if (!std::isfinite(scaled) || scaled >= 9.2233720368547758e18 || scaled < -9.2233720368547758e18)
        Raise(err::Overflow);
    return Currency{qint64(scaled)};
}

VarType Variant::type() const
{
    switch (v_.index()) {
    case 0: return VarType::Empty;
    case 1: return VarType::Null;
    case 2: return VarType::Boolean;
    case 3: return VarType::Byte;
    case 4: return VarType::Integer;
    case 5: return VarType::Long;
    case 6: return VarType::Currency;
    case 7: return VarType::Single;
    case 8: return VarType::Double;
    case 9: return VarType::Date;
    case 10: return VarType::String;
    default: return VarType::Binary;
    }
}

bool Variant::isNumber() const
{
    switch (type()) {
    case VarType::Byte:
    case VarType::Integer:
    case VarType::Long:
    case VarType::Currency:
    case VarType::Single:
    case VarType::Double: return true;
    default: return false;
    }
}

} // namespace runtime
