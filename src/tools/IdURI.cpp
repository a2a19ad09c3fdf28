#include "tools/IdURI.h"

#include <algorithm>
#include <string_view>
#include <utility>

TIdURI::TIdURI(std::string address) {
  if (!address.empty())
    SetAddress(std::move(address));
}

namespace {

// The split of an address whose backslashes are already slashes. The parts are views into
// it and are assigned once each, so an address is neither copied nor converted again.
void splitConverted(std::string_view rest, std::string& Protocol, std::string& Host, std::string& Path,
                    std::string& Document, std::string& Port, std::string& Bookmark) {
  const auto sep = rest.find("://");
  if (sep != std::string_view::npos) {
    Protocol.assign(rest.substr(0, sep));
    rest.remove_prefix(sep + 3);
    std::string_view hostPart = rest;
    const auto slash = rest.find('/');
    if (slash == std::string_view::npos) {
      rest = {};
    } else {
      hostPart = rest.substr(0, slash);
      rest.remove_prefix(slash + 1);
    }
    const auto colon = hostPart.find(':');
    if (colon == std::string_view::npos) {
      Host.assign(hostPart);
      Port.clear();
    } else {
      Host.assign(hostPart.substr(0, colon));
      Port.assign(hostPart.substr(colon + 1));
    }
  } else {
    Protocol.clear();
    Host.clear();
    Port.clear();
  }
  // Path: up to and including the last "/", always beginning with "/".
  const auto last = rest.rfind('/');
  const std::string_view path = last == std::string_view::npos ? std::string_view() : rest.substr(0, last + 1);
  if (last != std::string_view::npos)
    rest.remove_prefix(last + 1);
  if (!path.empty() && path.front() == '/') {
    Path.assign(path);
  } else {
    Path.assign(1, '/');
    Path.append(path);
  }
  const auto hash = rest.find('#');
  if (hash == std::string_view::npos) {
    Document.assign(rest);
    Bookmark.clear();
  } else {
    Document.assign(rest.substr(0, hash));
    Bookmark.assign(rest.substr(hash + 1));
  }
}

} // namespace

void TIdURI::SetAddress(std::string address) {
  Address = std::move(address);
  ToUnixPath(Address);
  splitConverted(Address, Protocol, Host, Path, Document, Port, Bookmark);
}

void TIdURI::ToUnixPath(std::string& text) {
  // Without lead bytes every "\\" turns; they are rare, so they are looked for, not walked to.
  static const bool anyLead = std::find(systemLeadBytes().begin(), systemLeadBytes().end(), true) != systemLeadBytes().end();
  if (anyLead) {
    ToUnixPath(text, systemLeadBytes());
    return;
  }
  for (auto i = text.find('\\'); i != std::string::npos; i = text.find('\\', i + 1))
    text[i] = '/';
}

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
  splitConverted(address, Protocol, Host, Path, Document, Port, Bookmark);
}

const TIdURI::LeadBytes& TIdURI::systemLeadBytes() {
  // The program's byte texts are UTF-8 (Qt's local 8-bit encoding on this platform): like
  // Windows' UTF-8 code page it has no lead bytes, and its continuation bytes are never "\".
  static const LeadBytes none{};
  return none;
}
