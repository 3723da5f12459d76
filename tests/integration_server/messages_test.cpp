#include "integration_server/messages.h"

#include <gtest/gtest.h>

using namespace integration_server;

TEST(LigneMessage, KeepsTheTextOnOneLine)
{
    EXPECT_EQ(LigneMessage("Application encore active !\rVous ne pouvez pas", "Kbrfort"),
              "Kbrfort: Application encore active ! Vous ne pouvez pas");
    EXPECT_EQ(LigneMessage("a\r\nb\nc", "T"), "T: a b c");
    EXPECT_EQ(LigneMessage("!# Les données@", "Kbrfort"), "Kbrfort: !# Les données@");
}

TEST(MessageServeur, GivesTheApplicationTitleWhenNoneIsGiven)
{
    QString seenTitle;
    SetSortieMessages([&](const QString &, const QString &title) { seenTitle = title; });
    MessageServeur("x");
    EXPECT_EQ(seenTitle, "Kbrfort");
    MessageServeur("x", "Client/Serveur");
    EXPECT_EQ(seenTitle, "Client/Serveur");
    SetSortieMessages({});
}

TEST(MessageServeur, WritesOneLineOnStandardError)
{
    testing::internal::CaptureStderr();
    MessageServeur("SHARE ou VSHARE ABSENT");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Kbrfort: SHARE ou VSHARE ABSENT\n");
}
