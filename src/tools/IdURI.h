#pragma once
// Splits one address text into protocol, host, port, path, document and bookmark by fixed
// text rules, and turns backslashes into slashes. Nothing is validated, lower-cased,
// unescaped or defaulted, and no text is rejected. Texts are byte strings in the system's
// code page (QString::toLocal8Bit / fromLocal8Bit at the window).
#include <array>
#include <string>

class TIdURI {
public:
  // Which bytes of a code page start a double-byte character.
  using LeadBytes = std::array<bool, 256>;

  // Sets the address when it is not empty; an empty one leaves every field empty.
  explicit TIdURI(std::string address = {});

  // Stores the address with its backslashes turned into slashes and splits it.
  void SetAddress(std::string address);

  // Turns every "\" into "/" in place, leaving the second byte of a double-byte character
  // alone. The first form uses the system's code page.
  static void ToUnixPath(std::string& text);
  static void ToUnixPath(std::string& text, const LeadBytes& leadBytes);

  // Splits a copy of `address`; every call sets all six parts.
  static void SplitAddress(std::string address, std::string& Protocol, std::string& Host,
                           std::string& Path, std::string& Document, std::string& Port,
                           std::string& Bookmark);

  // The lead bytes of the code page of the program's byte texts.
  static const LeadBytes& systemLeadBytes();

  std::string Document;
  std::string Protocol;
  std::string Address;
  std::string Port;
  std::string Path;
  std::string Host;
  std::string Bookmark;
};
