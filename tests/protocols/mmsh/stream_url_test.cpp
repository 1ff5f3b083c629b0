// Address escaping and parsing, the proxy forms, resolution of dotted
// addresses, and the target lists that playlists turn into.

#include <gtest/gtest.h>

#include <arpa/inet.h>

#include "protocols/mmsh/message_log.h"
#include "protocols/mmsh/stream_url.h"
#include "protocols/mmsh/target_list.h"

using namespace mmsh;

namespace {

struct Parsed {
    bool ok = false;
    StreamUrl url;
    std::string message;
};

Parsed Parse(const std::string& address, uint16_t port = 80, const std::string& proxy = {})
{
    MessageLog log;
    Parsed p;
    p.ok = ParseStreamUrl(EscapeUrl(address), port, &p.url, log) && ApplyProxy(&p.url, proxy, log);
    p.message = log.last();
    return p;
}

TEST(EscapeUrl, EscapesOutsideTheUrlSetAndKeepsPercent)
{
    const std::pair<std::string, std::string> cases[] = {
        {"mms://host/a b.asf", "mms://host/a%20b.asf"},
        {"mms://host/\xB0", "mms://host/%B0"},
        {"mms://host/a%20b", "mms://host/a%20b"},
        {"/\"#<>[]\\^`{|}\x01", "/%22%23%3C%3E%5B%5D%5C%5E%60%7B%7C%7D%01"},
        {"-_.!~*'()%;/?:@&=+$,azAZ09", "-_.!~*'()%;/?:@&=+$,azAZ09"},
        {std::string("ab\0cd", 5), "ab"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(EscapeUrl(in), out) << in;
}

TEST(ParseStreamUrl, EveryPrefixPortAndPath)
{
    for (const char* prefix : {"mms://", "http://", "mmsu://", "MMST://", "", "http://mms://"}) {
        const Parsed p = Parse(std::string(prefix) + "server/live");
        ASSERT_TRUE(p.ok) << prefix;
        EXPECT_EQ(p.url.host + " " + std::to_string(p.url.port) + " " + p.url.RequestTarget() + " " +
                      p.url.connectHost,
                  "server 80 /live server")
            << prefix;
    }
    EXPECT_EQ(Parse("mmst://server:8080/a.asf?x=1").url.path, "/a.asf?x=1");
    const std::tuple<const char*, uint16_t, uint16_t> ports[] = {
        {"mms://server:8080/a", 80, 8080},
        {"mms://server:65617/a", 80, 81},  // 16 bits, as the field holds
        {"mms://server/a", 8000, 8000},    // the list's port
        {"mms://server:90/a", 8000, 90},
    };
    for (const auto& [address, listPort, port] : ports)
        EXPECT_EQ(Parse(address, listPort).url.port, port) << address;
    // User name and password are no part of the address: the password is
    // read as a port, and digits there make the user name the host.
    const Parsed creds = Parse("mms://user:123@server/a");
    EXPECT_TRUE(creds.ok);
    EXPECT_EQ(creds.url.host + ":" + std::to_string(creds.url.port), "user:123");
}

TEST(ParseStreamUrl, InvalidAddressesAreRefusedNotCut)
{
    const std::string base = "mms://h/";
    EXPECT_TRUE(Parse(base + std::string(511 - base.size(), 'a')).ok);  // 511 bytes pass
    for (const std::string& address :
         {std::string("mms://server"), std::string("mms://server:0/a"), std::string("mms://server:/a"),
          std::string("mms://server:65536/a"), std::string("mms://user:pw@server/a"),
          std::string("/home/user/list.asx"), std::string("mms:///a"), std::string("mms://:8080/a"),
          base + std::string(512 - base.size(), 'a'),
          base + std::string(200, ' ')}) {  // escaping counts: 200 blanks are 600 bytes
        const Parsed p = Parse(address);
        EXPECT_FALSE(p.ok) << address;
        EXPECT_EQ(p.message, "Invalid URL format!") << address;
        EXPECT_TRUE(p.url.host.empty());
    }
}

TEST(ApplyProxy, AbsoluteTargetAndProxyAddress)
{
    const std::tuple<const char*, const char*, const char*, uint16_t> cases[] = {
        {"mms://media:8080/x", "proxy:3128", "http://media:8080/x", 3128},
        {"mms://media/x", "HTTP://proxy:81", "http://media/x", 81},
        {"mms://media:8080/x", "proxy", "http://media:8080/x", 8080},  // the stream's port
    };
    for (const auto& [address, proxy, target, port] : cases) {
        const Parsed p = Parse(address, 80, proxy);
        ASSERT_TRUE(p.ok) << proxy;
        EXPECT_TRUE(p.url.proxied);
        EXPECT_EQ(p.url.RequestTarget(), target);
        EXPECT_EQ(p.url.connectHost + ":" + std::to_string(p.url.connectPort),
                  "proxy:" + std::to_string(port));
        EXPECT_EQ(p.url.host, "media");
    }
    for (const std::string& bad : {std::string("proxy:0"), std::string("http://proxy/:3128"),
                                   std::string("proxy:"), std::string(600, 'p') + ":1"}) {
        const Parsed refused = Parse("mms://media/x", 80, bad);
        EXPECT_FALSE(refused.ok) << bad;
        EXPECT_EQ(refused.message, "Invalid proxy URL format!") << bad;
    }
}

TEST(ResolveStreamHost, DottedAddressesAndNames)
{
    MessageLog log;
    for (const char* host : {"127.0.0.1", "localhost"}) {
        StreamUrl url;
        url.connectHost = host;
        ASSERT_TRUE(ResolveStreamHost(&url, log)) << host;
        EXPECT_EQ(url.ConnectAddress(), htonl(INADDR_LOOPBACK)) << host;
    }
    StreamUrl empty;
    EXPECT_FALSE(ResolveStreamHost(&empty, log));
    EXPECT_EQ(log.last(), "");  // silently
}

TEST(TargetList, GroupsPortsAndLimits)
{
    const auto t = BuildTargetList({"Wavetrace", "-p", "8080", "-e", "mms://a/1", "mms://a/2", "/E",
                                    "mms://b/1", "-P", "70000", "/home/user/list.asx"});
    ASSERT_EQ(t.size(), 4u);
    const std::pair<uint16_t, int> portAndGroup[] = {{8080, 0}, {8080, 0}, {8080, 1}, {70000 - 65536, 1}};
    for (size_t i = 0; i < t.size(); ++i)
        EXPECT_EQ(std::make_pair(t[i].port, t[i].group), portAndGroup[i]) << i;
    EXPECT_EQ(t[3].address, "/home/user/list.asx");  // a path, not an option

    // The first word is never read; without options: port 80, no group.
    const auto plain = BuildTargetList({"mms://ignored/", "mms://x/"});
    ASSERT_EQ(plain.size(), 1u);
    EXPECT_EQ(std::make_pair(plain[0].port, plain[0].group), std::make_pair(uint16_t{80}, -1));

    std::vector<std::string> many = {"prog"};
    for (int i = 0; i < 150; ++i)
        many.push_back("mms://h/" + std::to_string(i));
    EXPECT_EQ(BuildTargetList(many).size(), kMaxTargets);
}

}  // namespace
