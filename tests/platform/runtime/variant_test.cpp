#include "platform/runtime/errors.h"
#include "platform/runtime/variant.h"

#include <gtest/gtest.h>

using namespace runtime;

TEST(Variant, KeepsTheLanguageTypeCodes)
{
    EXPECT_EQ(Variant().type(), VarType::Empty);
    EXPECT_EQ(Variant::null().type(), VarType::Null);
    EXPECT_EQ(Variant(qint16(3)).type(), VarType::Integer);
    EXPECT_EQ(Variant(3).type(), VarType::Long);
    EXPECT_EQ(Variant(true).type(), VarType::Boolean);
    EXPECT_EQ(Variant("x").type(), VarType::String);
}

TEST(Currency, RoundsToFourDecimalsAndOverflows)
{
    EXPECT_EQ(Currency::fromDouble(1.23456).scaled, 12346);
    EXPECT_EQ(Currency::fromDouble(-1.23456).scaled, -12346);
    EXPECT_THROW(Currency::fromDouble(1e300), Error);
}
