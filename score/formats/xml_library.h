#pragma once
// libxml2's text writer, loaded the first time a MusicXML document is
// written: linked, the library and what it links (ICU, lzma, zlib) would
// cost every process milliseconds of start-up, whatever it writes.
#include <libxml/xmlIO.h>
#include <libxml/xmlwriter.h>

namespace fretwright::score {

struct XmlLibrary {
  decltype(&xmlOutputBufferCreateIO) output_buffer_create_io;
  decltype(&xmlNewTextWriter) new_text_writer;
  decltype(&xmlFreeTextWriter) free_text_writer;
  decltype(&xmlTextWriterStartDocument) start_document;
  decltype(&xmlTextWriterWriteDTD) write_dtd;
  decltype(&xmlTextWriterStartElement) start_element;
  decltype(&xmlTextWriterEndElement) end_element;
  decltype(&xmlTextWriterStartAttribute) start_attribute;
  decltype(&xmlTextWriterEndAttribute) end_attribute;
  decltype(&xmlTextWriterWriteString) write_string;
  decltype(&xmlTextWriterWriteRawLen) write_raw;
  decltype(&xmlTextWriterEndDocument) end_document;
  decltype(&xmlTextWriterFlush) flush;
};

// The loaded library; nullptr when it cannot be loaded. Safe to call from
// several threads at once.
const XmlLibrary* xml_library();

}  // namespace fretwright::score
