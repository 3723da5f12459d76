#include "platform/runtime/errors.h"

#include <gtest/gtest.h>

#include <array>

using namespace runtime;

TEST(ErrorTable, DescribesEveryErrorTheProgramsMeet)
{
    constexpr std::array numbers = {
        3,    5,    6,    7,    9,    11,   13,   28,   35,   52,   53,   54,   55,   57,
        58,   61,   62,   67,   68,   70,   71,   75,   76,   91,   92,   94,   340,  364,
        380,  401,  424,  438,  440,  449,  3001, 3005, 3010, 3011, 3012, 3015, 3019, 3020,
        3021, 3022, 3024, 3027, 3034, 3044, 3046, 3049, 3051, 3061, 3070, 3075, 3078, 3085,
        3125, 3127, 3129, 3131, 3134, 3141, 3142, 3144, 3158, 3163, 3167, 3186, 3187, 3188,
        3189, 3191, 3197, 3202, 3211, 3212, 3218, 3219, 3251, 3259, 3260, 3261, 3262, 3263,
        3265, 3270, 3314, 3315, 3343, 3349, 3367, 3420, 3421};
    for (int n : numbers) {
        SCOPED_TRACE(n);
        EXPECT_FALSE(ErrorDescription(n).isEmpty());
    }
    EXPECT_EQ(ErrorDescription(13), QString::fromUtf8("Type incompatible"));
    EXPECT_TRUE(ErrorDescription(12345).isEmpty());
}

TEST(Raise, PutsTheObjectNameInTheDescription)
{
    struct Expected {
        int number;
        const char *detail;
        const char *description;
    };
    const Expected cases[] = {
        {3024, "Ste.dat", "Fichier 'Ste.dat' introuvable."},
        {3010, "Lien", "La table 'Lien' existe déjà."},
        {3061, "2", "Trop peu de paramètres. 2 attendu."},
        {6, "ignored", "Dépassement de capacité"},
        {12345, "", "Erreur définie par l'application ou par l'objet"},
    };
    for (const Expected &c : cases) {
        SCOPED_TRACE(c.number);
        try {
            Raise(c.number, QString::fromUtf8(c.detail));
        } catch (const Error &e) {
            EXPECT_EQ(e.number(), c.number);
            EXPECT_EQ(e.description(), QString::fromUtf8(c.description));
            EXPECT_NE(std::string(e.what()).find(std::to_string(c.number)), std::string::npos);
        }
    }
}

TEST(Err, KeepsTheCaughtErrorUntilCleared)
{
    Err().Clear();
    try {
        Raise(3022);
    } catch (const Error &e) {
        Err().Set(e);
    }
    EXPECT_EQ(Err().Number, 3022);
    EXPECT_TRUE(Err().Description.startsWith(QString::fromUtf8("Les modifications")));
    Err().Set(53);
    EXPECT_EQ(Err().Description, QString::fromUtf8("Fichier introuvable"));
    Err().Clear();
    EXPECT_EQ(Err().Number, 0);
    EXPECT_TRUE(Err().Description.isEmpty());
}
