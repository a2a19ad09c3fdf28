#include "tools/IdURI.h"

TIdURI::TIdURI(const std::string& address) {
  if (!address.empty())
    SetAddress(address);
}

void TIdURI::SetAddress(const std::string& address) {
  Address = address;
  ToUnixPath(Address);
  SplitAddress(Address, Protocol, Host, Path, Document, Port, Bookmark);
}

void TIdURI::ToUnixPath(std::string& text) { ToUnixPath(text, systemLeadBytes()); }

void TIdURI::ToUnixPath(std::string& text, const LeadBytes& leadBytes) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (leadBytes[b]) {
      i += 2; // the trail byte may be 0x5C and is part of the character
      continue;
    }
    if (b == '\\')
      text[i] = '/';
    ++i;
  }
}

void TIdURI::SplitAddress(std::string address, std::string& Protocol, std::string& Host,
                          std::string& Path, std::string& Document, std::string& Port,
                          std::string& Bookmark) {
  ToUnixPath(address);
  const auto cutAtLastSlash = [&Path](std::string& rest) {
    const auto slash = rest.rfind('/');
    if (slash == std::string::npos) {
      Path.clear();
    } else {
      Path = rest.substr(0, slash + 1);
      rest.erase(0, slash + 1);
    }
  };
  const auto sep = address.find("://");
  if (sep != std::string::npos) {
    Protocol = address.substr(0, sep);
    address.erase(0, sep + 3);
    std::string hostPart;
    const auto slash = address.find('/');
    if (slash == std::string::npos) {
      hostPart = address;
      address.clear();
    } else {
      hostPart = address.substr(0, slash);
      address.erase(0, slash + 1);
    }
    const auto colon = hostPart.find(':');
    if (colon == std::string::npos) {
      Host = hostPart;
      Port.clear();
    } else {
      Host = hostPart.substr(0, colon);
      Port = hostPart.substr(colon + 1);
    }
  } else {
    Protocol.clear();
    Host.clear();
    Port.clear();
  }
  cutAtLastSlash(address);
  if (Path.empty() || Path.front() != '/')
    Path.insert(Path.begin(), '/');
  const auto hash = address.find('#');
  if (hash == std::string::npos) {
    Document = address;
    Bookmark.clear();
  } else {
    Document = address.substr(0, hash);
    Bookmark = address.substr(hash + 1);
  }
}

const TIdURI::LeadBytes& TIdURI::systemLeadBytes() {
  // The program's byte texts are UTF-8 (Qt's local 8-bit encoding on this platform): like
  // Windows' UTF-8 code page it has no lead bytes, and its continuation bytes are never "\".
  static const LeadBytes none{};
  return none;
}
