/*
 * Opens libxml2 at run time and fills a table of its writer functions for the MusicXML output to
 * call. The first call of xml_library() runs load(), and the outcome, a whole table or nothing, is
 * kept for the rest of the process: a failed load is not tried again.
 */
#include "score/formats/xml_library.h"

#include <dlfcn.h>
#include <libxml/parser.h>
#include <libxml/xmlversion.h>

#include <optional>

namespace fretwright::score {

namespace {

// The name the library goes by at run time, of the version built against.
constexpr const char* library_name = LIBXML_VERSION >= 21400 ? "libxml2.so.16" : "libxml2.so.2";

// Takes the pointer type from the target, which the header declares with decltype; dlsym matches
// the name alone, so the cast is where the signature is fixed.
template <typename Function>
bool resolve(void* handle, const char* name, Function& function) {
  function = reinterpret_cast<Function>(dlsym(handle, name));
  return function != nullptr;
}

std::optional<XmlLibrary> load() {
  void* handle = dlopen(library_name, RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) return std::nullopt;
  XmlLibrary xml{};
  decltype(&xmlInitParser) init_parser = nullptr;
  // The chain stops at the first missing symbol, so a table handed out has no null entry.
  const bool found = resolve(handle, "xmlInitParser", init_parser) &&
                     resolve(handle, "xmlOutputBufferCreateIO", xml.output_buffer_create_io) &&
                     resolve(handle, "xmlNewTextWriter", xml.new_text_writer) &&
                     resolve(handle, "xmlFreeTextWriter", xml.free_text_writer) &&
                     resolve(handle, "xmlTextWriterStartDocument", xml.start_document) &&
                     resolve(handle, "xmlTextWriterWriteDTD", xml.write_dtd) &&
                     resolve(handle, "xmlTextWriterStartElement", xml.start_element) &&
                     resolve(handle, "xmlTextWriterEndElement", xml.end_element) &&
                     resolve(handle, "xmlTextWriterStartAttribute", xml.start_attribute) &&
                     resolve(handle, "xmlTextWriterEndAttribute", xml.end_attribute) &&
                     resolve(handle, "xmlTextWriterWriteString", xml.write_string) &&
                     resolve(handle, "xmlTextWriterWriteRawLen", xml.write_raw) &&
                     resolve(handle, "xmlTextWriterEndDocument", xml.end_document) &&
                     resolve(handle, "xmlTextWriterFlush", xml.flush);
  if (!found) {
    dlclose(handle);
    return std::nullopt;
  }
  // Once, before any writer: the library's own set-up is not safe to race.
  init_parser();
  return xml;  // the library stays loaded for the rest of the process
}

}  // namespace

const XmlLibrary* xml_library() {
  // A static local is initialised once even when threads arrive together, so init_parser() also
  // runs once.
  static const std::optional<XmlLibrary> library = load();
  return library ? &*library : nullptr;
}

}  // namespace fretwright::score
