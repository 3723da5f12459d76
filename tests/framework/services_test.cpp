#include "framework/services.h"

#include "platform/runtime/errors.h"
#include "support/fake_services.h"

#include <gtest/gtest.h>

TEST(DefaultMessageBox, AnswersTheCancelButtonElseTheLast)
{
    const std::vector<std::pair<QString, int>> cases = {
        {"", 1},
        {"-+&Ok", 1},
        {"&Oui;+-&Non", 2},
        {"&Oui;-+&Non", 2},
        {"&Oui;-&Non", 2},
        {"-&Oui;-&Non", 1}, // the first cancel mark counts
        {"&Oui;+-&Non;&Visualiser", 2},
        {"&Oui;+&Non;&Visualiser", 3},   // no cancel button: the last
        {"&Valider,F2;&Quitter,Ech", 2}, // "," stands for ";" inside a caption
        {"&A+-;&B", 2},                  // marks count only at the head
    };
    for (const auto &[buttons, expected] : cases)
        EXPECT_EQ(framework::Message("?#Question ?", "Titre", buttons), expected)
            << qPrintable(buttons);
    EXPECT_EQ(framework::Message("?#Question ?", "Titre", "&Oui;&Non", 1000), 2);
}

TEST(Message, ALeftOutTitleIsTheApplicationsAndAGivenOneStays)
{
    testing_support::FakeMessageBox box(2);
    box.answer({1});
    EXPECT_EQ(framework::Message("i#Texte"), 1);
    EXPECT_EQ(framework::Message("i#Texte", "", "&Oui;+-&Non", 12), 2);
    ASSERT_EQ(box.shown.size(), 2u);
    EXPECT_EQ(box.shown[0].title, "Migrel");
    EXPECT_EQ(box.shown[0].buttons, "");
    EXPECT_EQ(box.shown[1].title, "");
    EXPECT_EQ(box.shown[1].buttons, "&Oui;+-&Non");
    EXPECT_EQ(box.shown[1].helpContext, 12);
}

TEST(AfficheErreur, ShowsTheCurrentErrorUnderTheTitleThenClearsIt)
{
    testing_support::FakeMessageBox box;
    runtime::Err().Set(runtime::Error(3022, "Doublon"));
    framework::AfficheErreur("Copie Clients");
    ASSERT_EQ(box.shown.size(), 1u);
    EXPECT_EQ(box.shown[0].text, "!#Erreur 3022\r\nDoublon");
    EXPECT_EQ(box.shown[0].title, "Copie Clients");
    EXPECT_EQ(box.shown[0].buttons, ""); // the single default button Ok
    EXPECT_EQ(box.shown[0].helpContext, 0);
    EXPECT_EQ(runtime::Err().Number, 0);
    EXPECT_EQ(runtime::Err().Description, "");
}
