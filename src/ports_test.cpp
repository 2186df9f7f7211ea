#include "ports.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

TEST(ParsePortNumber, TakesAnOptionalSignAndDigitsWithinSixtyFourBits) {
  struct Case {
    std::string text;
    std::optional<std::int64_t> value;
  };
  const Case cases[] = {
      {"8080", 8080},
      {"+8080", 8080},
      {"08080", 8080},
      {"-1", -1},
      {"0", 0},
      {"9223372036854775807", INT64_MAX},
      {"-9223372036854775808", INT64_MIN},
      {"9223372036854775808", std::nullopt},
      {"-9223372036854775809", std::nullopt},
      {"99999999999999999999", std::nullopt},
      {"", std::nullopt},
      {"+", std::nullopt},
      {"80 80", std::nullopt},
      {"80a", std::nullopt},
      {"0x50", std::nullopt},
      {"++80", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(parsePortNumber(c.text), c.value) << c.text;
}

TEST(IsPortAvailable, NumbersOutsideTheTcpRangeNeverWrapToARealPort) {
  // 65536 + 1 would wrap to port 1 in 16 bits; a free high port must not
  // make its wrapped-around big brother look free either.
  EXPECT_FALSE(isPortAvailable(-1));
  EXPECT_FALSE(isPortAvailable(65536));
  EXPECT_FALSE(isPortAvailable(65536 + 40000));
  EXPECT_FALSE(isPortAvailable(INT64_MAX));
}

TEST(IsPortAvailable, TellsAHeldPortFromAFreeOne) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_ANY);
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(fd, 1), 0);
  socklen_t length = sizeof address;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  int port = ntohs(address.sin_port);
  EXPECT_FALSE(isPortAvailable(port));  // held on IPv4 only: the dual-stack probe sees it
  ::close(fd);
  EXPECT_TRUE(isPortAvailable(port));
}
