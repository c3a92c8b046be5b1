// The XML reply buffer's module: its one class, its registration script and the four exports.
#include "platform/com/com_module.h"
#include "servers/xmlbuffer/talvora_xml_buffer.h"

namespace {

std::string TalvoraXMLBufferScript() {
  return R"(HKCR
{
  TalvoraXMLBufferImpl.TalvoraXMLBuffer.1 = s 'TalvoraXMLBuffer Class'
  {
    CLSID = s '{8E6E40B0-7602-41DE-A5DF-ECF25AD097EE}'
  }
  TalvoraXMLBufferImpl.TalvoraXMLBuffer = s 'TalvoraXMLBuffer Class'
  {
    CLSID = s '{8E6E40B0-7602-41DE-A5DF-ECF25AD097EE}'
    CurVer = s 'TalvoraXMLBufferImpl.TalvoraXMLBuffer.1'
  }
  NoRemove CLSID
  {
    ForceRemove {8E6E40B0-7602-41DE-A5DF-ECF25AD097EE} = s 'TalvoraXMLBuffer Class'
    {
      ProgID = s 'TalvoraXMLBufferImpl.TalvoraXMLBuffer.1'
      VersionIndependentProgID = s 'TalvoraXMLBufferImpl.TalvoraXMLBuffer'
      InprocServer32 = s '%MODULE%'
      {
        val ThreadingModel = s 'Free'
      }
      'TypeLib' = s '{45926925-6BE7-4AB7-A576-64FBDAD2F521}'
    }
  }
})";
}

win::ComModule module({win::ObjectEntryOf<TalvoraXMLBuffer>(CLSID_TalvoraXMLBuffer,
                                                            &TalvoraXMLBufferScript)},
                      win::TypeLibraryEntry{LIBID_TALVORAXMLBUFFERIMPLLib, 1, 0,
                                            "TalvoraXMLBufferImpl 1.0 Type Library"});

}  // namespace

VRNL_COM_SERVER_EXPORTS(module)
