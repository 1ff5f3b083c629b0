#include <gtest/gtest.h>

#include <string>

#include "protocols/http/http_address.h"
#include "protocols/http/http_text.h"

namespace {

TEST(FormEncode, KeepsWordCharactersAndEscapesTheRest)
{
    EXPECT_EQ(FormEncode("http://host/a b.asf"), "http%3A%2F%2Fhost%2Fa+b.asf");
    EXPECT_EQ(FormEncode("Az09.-_"), "Az09.-_");
    EXPECT_EQ(FormEncode(" \t\n\v\f\r"), "++++++");
    EXPECT_EQ(FormEncode("~?&=%"), "%7E%3F%26%3D%25");
    // Bytes above 127 are taken as unsigned, in upper-case hexadecimal.
    EXPECT_EQ(FormEncode("\xB0\xA1\xFF"), "%B0%A1%FF");
    EXPECT_EQ(FormEncode(std::string("a\0b", 3)), "a%00b");
    EXPECT_EQ(FormEncode(std::string(1000, '/')).size(), 3000u);
}

TEST(FindMmsUrl, TakesTheFirstAddressUpToTheNextQuote)
{
    EXPECT_EQ(FindMmsUrl("<a href=\"mms://h/a.asf\">x</a> \"mms://h/b.asf\""), "mms://h/a.asf");
    EXPECT_EQ(FindMmsUrl("<param value=\"mms://h:1755/live?x=1 y\">"), "mms://h:1755/live?x=1 y");
    EXPECT_EQ(FindMmsUrl("mms://h/open-ended"), "");
    EXPECT_EQ(FindMmsUrl("\"MMS://h/upper.asf\""), "");
    EXPECT_EQ(FindMmsUrl("\"http://h/a.asf\""), "");
    EXPECT_EQ(FindMmsUrl(""), "");
    // The page ends at a NUL byte, like the C string it is read as.
    EXPECT_EQ(FindMmsUrl(std::string("x\0\"mms://h/a\"", 13)), "");
    EXPECT_EQ(FindMmsUrl(std::string("\"mms://h/a\0\"", 12)), "");
}

TEST(SplitHttpAddress, GivesTargetHostAndCredentials)
{
    HttpAddress a;
    ASSERT_TRUE(SplitHttpAddress("http://us%40er:p%3Ass@media.example:8080/dir/a b.asf?x=1#top", &a));
    EXPECT_EQ(a.target, "http://media.example:8080/dir/a%20b.asf?x=1");
    EXPECT_EQ(a.host, "media.example");
    EXPECT_EQ(a.user, "us@er");
    EXPECT_EQ(a.password, "p:ss");

    // Other schemes are fetched over HTTP; only an explicit port is kept.
    ASSERT_TRUE(SplitHttpAddress("mms://media.example/live/a.asf", &a));
    EXPECT_EQ(a.target, "http://media.example/live/a.asf");
    EXPECT_TRUE(a.user.empty());
    ASSERT_TRUE(SplitHttpAddress("rtsp://media.example:554/x", &a));
    EXPECT_EQ(a.target, "http://media.example:554/x");
    ASSERT_TRUE(SplitHttpAddress("https://media.example/x", &a));
    EXPECT_EQ(a.target, "https://media.example/x");
    ASSERT_TRUE(SplitHttpAddress("http://media.example", &a));
    EXPECT_EQ(a.target, "http://media.example/");

    EXPECT_FALSE(SplitHttpAddress("http://", &a));
    EXPECT_FALSE(SplitHttpAddress("/home/user/a.asf", &a));
    EXPECT_FALSE(SplitHttpAddress("", &a));
}

}  // namespace
