// The event log as "GetEvents" answers it: the entries after the header, numbered without the
// log's time stamps.
#include "engine/request/validation/events_parameter_info.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "platform/xml/tests/xml_parser_registration.h"
#include "shared/logs/log_strings.h"
#include "shared/xml/tests/test_text.h"
#include "shared/xml/xml_archive.h"
#include "shared/xml/xml_dom_element.h"

namespace {

namespace fs = std::filesystem;

// One log record: the word, the context and the text on a line each, closed by an empty line.
std::string Entry(const char* word, const char* context, const char* text) {
  return std::string(word) + "\r\n" + context + "\r\n" + text + "\r\n\r\n";
}

// The expected element has no icon, as the requests here ask for none.
std::string Event(int number, const char* type, const char* path, const char* message) {
  return "<Event><Name>" + std::to_string(number) + "</Name><Type>" + type + "</Type><Path>" +
         path + "</Path><Message>" + message + "</Message></Event>";
}

class EventsParameterInfoTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(machine_.registered()); }
  // Removing a file that was never written is no error, so a test need not create the log.
  void TearDown() override { fs::remove(path_); }

  // The answer of a request with `body` on a log of the header and `entries`.
  std::string Answer(const std::string& entries, const std::string& body = std::string()) {
    std::string header = LoadLogText(kEventLogHeader);
    // The header text must contain "%s": replace() throws when find() returns npos.
    header.replace(header.find("%s"), 2, "Detailed");
    // The temporary stream is closed at the end of this statement, so the log is complete before
    // the reader opens it. Binary mode keeps the CR LF pairs as written.
    std::ofstream(path_, std::ios::binary) << header << entries;
    EventsParameterInfo parameters("Z:" + path_.string());
    XMLDOMDocument request = xml_test::Load("<Method>" + body + "</Method>");
    XMLArchive reading(request.GetDocumentElement(), true, false);
    // The same object reads the request and then writes the answer, as its list part has to be
    // known by then.
    parameters.Serialize(reading);
    XMLDOMDocument document = xml_test::Load("<Response/>");
    XMLArchive archive(document, false, false);
    parameters.Serialize(archive);
    return xml_test::Xml(document.GetDocumentElement());
  }

  xml_testing::XmlParserMachine machine_;
  // The process id keeps test processes that run at the same time off each other's log.
  fs::path path_ = fs::temp_directory_path() / ("vrnl-events-" + std::to_string(::getpid()));
};

TEST_F(EventsParameterInfoTest, EntriesAreNumberedWithoutTheTimeStamps) {
  // Stamps stand first and between two events, so a number wasted on either would show: five
  // entries must give the numbers 1 to 3.
  const std::string entries = Entry("Information", "Date/Time Stamp", "Monday 09:00") +
                              Entry("Error", "HKCU\\Control Panel\\Mouse", "Access denied") +
                              Entry("Information", "Date/Time Stamp", "Monday 09:01") +
                              Entry("Warning", "C:\\Projects", "Folder renamed") +
                              Entry("Information", "Mouse", "Applied");
  EXPECT_EQ(Answer(entries), "<Response>" +
                                 Event(1, "Error", "HKCU\\Control Panel\\Mouse", "Access denied") +
                                 Event(2, "Warning", "C:\\Projects", "Folder renamed") +
                                 Event(3, "Information", "Mouse", "Applied") + "</Response>");
}

TEST_F(EventsParameterInfoTest, ALogOfItsHeaderAloneOrNoLogHasNoEvents) {
  // The item name belongs to the list part and is not repeated in the answer.
  EXPECT_EQ(Answer(std::string(), "<ItemName>Events</ItemName>"), "<Response/>");
  // The log's own path serves as a directory here, so no file can be found below it. This object
  // also writes without having read a request.
  EventsParameterInfo missing("Z:" + (path_ / "none").string());
  XMLDOMDocument document = xml_test::Load("<Response/>");
  XMLArchive archive(document, false, false);
  missing.Serialize(archive);
  EXPECT_EQ(xml_test::Xml(document.GetDocumentElement()), "<Response/>");
}

}  // namespace
