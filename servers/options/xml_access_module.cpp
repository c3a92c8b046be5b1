// The options server's module: its three classes, their registration scripts and the exports.
#include "servers/options/xml_access_module.h"
#include "platform/com/com_module.h"
#include "servers/options/kyv_option.h"
#include "servers/options/kyv_option_iterator.h"
#include "servers/options/kyv_xml_accessor.h"

namespace {

std::string KYVXMLAccessorScript() {
  return R"(HKCR
{
  KYVXMLAccess.KYVXMLAccessor.1 = s 'KYVXMLAccessor Class'
  {
    CLSID = s '{C67F908B-F5A1-4C54-86B4-510E8DF569AC}'
  }
  KYVXMLAccess.KYVXMLAccessor.2 = s 'KYVXMLAccessor2 Class'
  {
    CLSID = s '{C67F908B-F5A1-4C54-86B4-510E8DF569AC}'
  }
  KYVXMLAccess.KYVXMLAccessor = s 'KYVXMLAccessor Class'
  {
    CLSID = s '{C67F908B-F5A1-4C54-86B4-510E8DF569AC}'
    CurVer = s 'KYVXMLAccess.KYVXMLAccessor.2'
  }
  NoRemove CLSID
  {
    ForceRemove {C67F908B-F5A1-4C54-86B4-510E8DF569AC} = s 'KYVXMLAccessor Class'
    {
      ProgID = s 'KYVXMLAccess.KYVXMLAccessor.2'
      VersionIndependentProgID = s 'KYVXMLAccess.KYVXMLAccessor'
      InprocServer32 = s '%MODULE%'
      {
        val ThreadingModel = s 'both'
      }
      'TypeLib' = s '{64A4668B-1E84-4EC4-BDED-1B4818635EA6}'
    }
  }
})";
}

std::string KYVOptionIteratorScript() {
  return R"(HKCR
{
  KYVXMLAccess.KYVOptionIterator.1 = s 'KYVOptionIterator Class'
  {
    CLSID = s '{794F8390-A999-4C4C-A638-0C062270BA84}'
  }
  KYVXMLAccess.KYVOptionIterator = s 'KYVOptionIterator Class'
  {
    CLSID = s '{794F8390-A999-4C4C-A638-0C062270BA84}'
    CurVer = s 'KYVXMLAccess.KYVOptionIterator.1'
  }
  NoRemove CLSID
  {
    ForceRemove {794F8390-A999-4C4C-A638-0C062270BA84} = s 'KYVOptionIterator Class'
    {
      ProgID = s 'KYVXMLAccess.KYVOptionIterator.1'
      VersionIndependentProgID = s 'KYVXMLAccess.KYVOptionIterator'
      InprocServer32 = s '%MODULE%'
      {
        val ThreadingModel = s 'Apartment'
      }
      'TypeLib' = s '{64A4668B-1E84-4EC4-BDED-1B4818635EA6}'
    }
  }
})";
}

std::string KYVOptionScript() {
  return R"(HKCR
{
  KYVXMLAccess.KYVOption.1 = s 'KYVOption Class'
  {
    CLSID = s '{DE171997-AD0F-4F0B-B55F-5F633436FB55}'
  }
  KYVXMLAccess.KYVOption = s 'KYVOption Class'
  {
    CLSID = s '{DE171997-AD0F-4F0B-B55F-5F633436FB55}'
    CurVer = s 'KYVXMLAccess.KYVOption.1'
  }
  NoRemove CLSID
  {
    ForceRemove {DE171997-AD0F-4F0B-B55F-5F633436FB55} = s 'KYVOption Class'
    {
      ProgID = s 'KYVXMLAccess.KYVOption.1'
      VersionIndependentProgID = s 'KYVXMLAccess.KYVOption'
      InprocServer32 = s '%MODULE%'
      {
        val ThreadingModel = s 'Apartment'
      }
      'TypeLib' = s '{64A4668B-1E84-4EC4-BDED-1B4818635EA6}'
    }
  }
})";
}

win::ComModule module(
    {win::ObjectEntryOf<KYVXMLAccessor>(CLSID_KYVXMLAccessor, &KYVXMLAccessorScript),
     win::ObjectEntryOf<KYVOptionIterator>(CLSID_KYVOptionIterator, &KYVOptionIteratorScript),
     win::ObjectEntryOf<KYVOption>(CLSID_KYVOption, &KYVOptionScript)},
    win::TypeLibraryEntry{LIBID_KYVXMLACCESSLib, 1, 0, "KYVXMLAccess 1.0 Type Library"});

}  // namespace

std::string XMLAccessModulePath() {
  return module.ModulePath();
}

VRNL_COM_SERVER_EXPORTS(module)
