#pragma once
// Texts for an HTML document, escaped for the exact place they stand in, so
// that no text of a file can end an element, an attribute or a script early.
#include <string>
#include <string_view>

namespace fretwright::score {

// A text of the file (any bytes) as element content: valid UTF-8 without
// control characters, with & < > escaped.
void append_html_text(std::string& out, std::string_view file_bytes);

// The same inside a double-quoted attribute value: " and ' escaped as well.
void append_html_attribute(std::string& out, std::string_view file_bytes);

// A JSON string literal that may stand inside a script element: every < > &
// and control character, and U+2028 and U+2029, as \u escapes. Bytes that
// are not UTF-8 become U+FFFD.
void append_script_string(std::string& out, std::string_view utf8);

// A relative path as a URL path: every byte but letters, digits, - . _ ~ and
// / percent-encoded.
void append_url_path(std::string& out, std::string_view path_bytes);

}  // namespace fretwright::score
