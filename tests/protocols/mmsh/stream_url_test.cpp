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
    EXPECT_EQ(EscapeUrl("mms://host/a b.asf"), "mms://host/a%20b.asf");
    EXPECT_EQ(EscapeUrl("mms://host/\xB0"), "mms://host/%B0");
    EXPECT_EQ(EscapeUrl("mms://host/a%20b"), "mms://host/a%20b");
    EXPECT_EQ(EscapeUrl("/\"#<>[]\\^`{|}\x01"), "/%22%23%3C%3E%5B%5D%5C%5E%60%7B%7C%7D%01");
    const std::string kept = "-_.!~*'()%;/?:@&=+$,azAZ09";
    EXPECT_EQ(EscapeUrl(kept), kept);
    EXPECT_EQ(EscapeUrl(std::string("ab\0cd", 5)), "ab");
}

TEST(ParseStreamUrl, EveryPrefixGivesTheSameAddress)
{
    for (const char* prefix : {"mms://", "http://", "mmsu://", "MMST://", "", "http://mms://"}) {
        Parsed p = Parse(std::string(prefix) + "server/live");
        ASSERT_TRUE(p.ok) << prefix;
        EXPECT_EQ(p.url.host, "server");
        EXPECT_EQ(p.url.port, 80);
        EXPECT_EQ(p.url.path, "/live");
        EXPECT_EQ(p.url.connectHost, "server");
        EXPECT_EQ(p.url.RequestTarget(), "/live");
    }
}

TEST(ParseStreamUrl, PortsAndPaths)
{
    Parsed p = Parse("mmst://server:8080/a.asf?x=1");
    EXPECT_EQ(p.url.port, 8080);
    EXPECT_EQ(p.url.path, "/a.asf?x=1");
    EXPECT_EQ(Parse("mms://server:65617/a").url.port, 81);  // 16 bits, as the field holds
    EXPECT_EQ(Parse("mms://server/a", 8000).url.port, 8000);  // the list's port
    EXPECT_EQ(Parse("mms://server:90/a", 8000).url.port, 90);
    // User name and password are no part of the address: the password is
    // read as a port, and digits there make the user name the host.
    Parsed creds = Parse("mms://user:123@server/a");
    EXPECT_TRUE(creds.ok);
    EXPECT_EQ(creds.url.host, "user");
    EXPECT_EQ(creds.url.port, 123);
}

TEST(ParseStreamUrl, InvalidAddressesAreRefused)
{
    for (const char* address : {"mms://server", "mms://server:0/a", "mms://server:/a", "mms://server:65536/a",
                                "mms://user:pw@server/a", "/home/user/list.asx", "mms:///a", "mms://:8080/a"}) {
        Parsed p = Parse(address);
        EXPECT_FALSE(p.ok) << address;
        EXPECT_EQ(p.message, "Invalid URL format!") << address;
        EXPECT_TRUE(p.url.host.empty());
    }
    EXPECT_FALSE(Parse("mms://server", 80, "proxy:3128").ok);
    // 511 bytes pass; one more is refused rather than cut.
    const std::string base = "mms://h/";
    EXPECT_TRUE(Parse(base + std::string(511 - base.size(), 'a')).ok);
    EXPECT_EQ(Parse(base + std::string(512 - base.size(), 'a')).message, "Invalid URL format!");
    // Escaping counts: 200 blanks are 600 bytes.
    EXPECT_FALSE(Parse(base + std::string(200, ' ')).ok);
}

TEST(ApplyProxy, AbsoluteTargetAndProxyAddress)
{
    Parsed p = Parse("mms://media:8080/x", 80, "proxy:3128");
    ASSERT_TRUE(p.ok);
    EXPECT_TRUE(p.url.proxied);
    EXPECT_EQ(p.url.RequestTarget(), "http://media:8080/x");
    EXPECT_EQ(p.url.connectHost, "proxy");
    EXPECT_EQ(p.url.connectPort, 3128);
    EXPECT_EQ(p.url.host, "media");

    EXPECT_EQ(Parse("mms://media/x", 80, "proxy:3128").url.RequestTarget(), "http://media/x");
    Parsed prefixed = Parse("mms://media/x", 80, "HTTP://proxy:81");
    EXPECT_EQ(prefixed.url.connectHost, "proxy");
    EXPECT_EQ(prefixed.url.connectPort, 81);
    Parsed portless = Parse("mms://media:8080/x", 80, "proxy");
    EXPECT_EQ(portless.url.connectPort, 8080);

    for (const char* bad : {"proxy:0", "http://proxy/:3128", "proxy:"}) {
        Parsed refused = Parse("mms://media/x", 80, bad);
        EXPECT_FALSE(refused.ok) << bad;
        EXPECT_EQ(refused.message, "Invalid proxy URL format!") << bad;
    }
    EXPECT_EQ(Parse("mms://media/x", 80, std::string(600, 'p') + ":1").message, "Invalid proxy URL format!");
}

TEST(ProxyText, FromSettings)
{
    AppSettings s;
    EXPECT_EQ(ProxyTextFromSettings(s), "");
    s.m_useProxy = 1;
    s.m_proxyServer = "proxy";
    s.m_proxyPort = 3128;
    EXPECT_EQ(ProxyTextFromSettings(s), "proxy:3128");
    s.m_proxyPort = 0;
    EXPECT_EQ(ProxyTextFromSettings(s), "proxy:0");
    // Bypass: the computer's own address in dotted form stands for the host.
    s.m_bypassProxy = 1;
    s.m_proxyPort = 8080;
    std::string own = ProxyTextFromSettings(s);
    if (!own.empty()) {
        in_addr a{};
        size_t colon = own.find(':');
        ASSERT_NE(colon, std::string::npos);
        EXPECT_EQ(inet_pton(AF_INET, own.substr(0, colon).c_str(), &a), 1) << own;
        EXPECT_EQ(own.substr(colon), ":8080");
    }
}

TEST(ResolveStreamHost, DottedAddressesNeedNoNameLookup)
{
    MessageLog log;
    StreamUrl url;
    url.connectHost = "127.0.0.1";
    ASSERT_TRUE(ResolveStreamHost(&url, log));
    EXPECT_EQ(url.ConnectAddress(), htonl(INADDR_LOOPBACK));
    // The reverse lookup's name, when there is one, replaces the text.
    if (url.hasHostEntry) {
        EXPECT_EQ(url.connectHost, url.hostEntry.officialName);
    }

    StreamUrl empty;
    EXPECT_FALSE(ResolveStreamHost(&empty, log));
    EXPECT_EQ(log.last(), "");  // silently

    StreamUrl named;
    named.connectHost = "localhost";
    ASSERT_TRUE(ResolveStreamHost(&named, log));
    EXPECT_EQ(named.ConnectAddress(), htonl(INADDR_LOOPBACK));
}

TEST(TargetList, GroupsPortsAndLimits)
{
    auto t = BuildTargetList({"Wavetrace", "-p", "8080", "-e", "mms://a/1", "mms://a/2", "/E", "mms://b/1",
                              "-P", "70000", "/home/user/list.asx"});
    ASSERT_EQ(t.size(), 4u);
    EXPECT_EQ(t[0].address, "mms://a/1");
    EXPECT_EQ(t[0].port, 8080);
    EXPECT_EQ(t[0].group, 0);
    EXPECT_EQ(t[1].group, 0);
    EXPECT_EQ(t[2].group, 1);
    EXPECT_EQ(t[3].address, "/home/user/list.asx");  // a path, not an option
    EXPECT_EQ(t[3].port, 70000 - 65536);
    EXPECT_EQ(t[3].group, 1);

    // The first word is never read; without options: port 80, no group.
    auto plain = BuildTargetList({"mms://ignored/", "mms://x/"});
    ASSERT_EQ(plain.size(), 1u);
    EXPECT_EQ(plain[0].port, 80);
    EXPECT_EQ(plain[0].group, -1);

    std::vector<std::string> many = {"prog"};
    for (int i = 0; i < 150; ++i)
        many.push_back("mms://h/" + std::to_string(i));
    EXPECT_EQ(BuildTargetList(many).size(), kMaxTargets);
}

}  // namespace
