/*
 * Forwards each call unchanged to the inner storage, so open state, position, catalogs, records,
 * log and path map exist once, in that storage. A subclass overrides the calls whose bytes it
 * wants to change and reaches the plain behaviour through these versions. Such overrides act just
 * on calls made through the decorator: when the inner storage calls its own methods, it runs its
 * own versions.
 */
#include "engine/storage/decorated_storage.h"

#include <utility>

#include "engine/accounts/path_map.h"
#include "engine/storage/file_catalog.h"
#include "engine/storage/key_record.h"
#include "engine/storage/value_catalog.h"
#include "engine/storage/value_record.h"
#include "shared/paths/file_path.h"

bool DecoratedStorage::IsReady() {
  return inner_.IsReady();
}

bool DecoratedStorage::IsOpenForReading() {
  return inner_.IsOpenForReading();
}

bool DecoratedStorage::IsLocal() {
  return inner_.IsLocal();
}

bool DecoratedStorage::HasCapability1() {
  return inner_.HasCapability1();
}

bool DecoratedStorage::HasCapability2() {
  return inner_.HasCapability2();
}

bool DecoratedStorage::HasCapability3() {
  return inner_.HasCapability3();
}

bool DecoratedStorage::CanEnumerateFiles() {
  return inner_.CanEnumerateFiles();
}

bool DecoratedStorage::CanEnumerateRegistry() {
  return inner_.CanEnumerateRegistry();
}

bool DecoratedStorage::HasCapability6() {
  return inner_.HasCapability6();
}

bool DecoratedStorage::HasCapability7() {
  return inner_.HasCapability7();
}

bool DecoratedStorage::IsLiveMachine() {
  return inner_.IsLiveMachine();
}

bool DecoratedStorage::GetHeaderFlag1() {
  return inner_.GetHeaderFlag1();
}

bool DecoratedStorage::GetVerifyChecksums() {
  return inner_.GetVerifyChecksums();
}

void DecoratedStorage::SetHeaderFlag1(bool on) {
  inner_.SetHeaderFlag1(on);
}

void DecoratedStorage::SetVerifyChecksums(bool on) {
  inner_.SetVerifyChecksums(on);
}

// Closing happens on request alone; destroying the decorator leaves the inner storage as it is.
bool DecoratedStorage::Close() {
  return inner_.Close();
}

bool DecoratedStorage::Create() {
  return inner_.Create();
}

bool DecoratedStorage::Open() {
  return inner_.Open();
}

bool DecoratedStorage::IsOpen() {
  return inner_.IsOpen();
}

// The iterator comes from the inner storage, so changes made through it land there directly.
KYVChangeIteratorPtr DecoratedStorage::AddIndex(int kind, const Path& container, const KYV& entry) {
  return inner_.AddIndex(kind, container, entry);
}

// Moves the inner storage's position. A subclass that keeps state per record, such as a partly
// converted block, has to reset it here as well.
bool DecoratedStorage::SeekRecord(const KYVConstIteratorPtr& entry) {
  return inner_.SeekRecord(entry);
}

// The distance is passed on as it stands, in the inner storage's bytes. A subclass whose
// conversion changes the length of the data cannot hand its own byte counts to this.
std::int64_t DecoratedStorage::SeekTo(std::int64_t distance) {
  return inner_.SeekTo(distance);
}

void DecoratedStorage::EndRecord() {
  inner_.EndRecord();
}

// Reaches only what the inner storage has been given; a subclass that holds bytes back must write
// them before calling this.
bool DecoratedStorage::Flush() {
  return inner_.Flush();
}

// The archive is the inner storage's own, so what is read through it does not pass through an
// overridden Read.
mfc::CArchive* DecoratedStorage::OpenObjectForReading(int index) {
  return inner_.OpenObjectForReading(index);
}

mfc::CArchive* DecoratedStorage::OpenObjectForWriting(int index) {
  return inner_.OpenObjectForWriting(index);
}

void DecoratedStorage::ClearFlag4() {
  inner_.ClearFlag4();
}

void DecoratedStorage::ClearFlag8() {
  inner_.ClearFlag8();
}

void DecoratedStorage::ReservedOperation() {
  inner_.ReservedOperation();
}

std::int32_t DecoratedStorage::GetCompressionUsage() {
  return inner_.GetCompressionUsage();
}

// Together with Write, the natural place for a subclass to convert data; both must be overridden
// to match, or data written through the decorator will not read back.
std::uint32_t DecoratedStorage::Read(void* buffer, std::uint32_t count) {
  return inner_.Read(buffer, count);
}

bool DecoratedStorage::Write(const void* buffer, std::uint32_t count) {
  return inner_.Write(buffer, count);
}

FilePath DecoratedStorage::ResolvePath(const FilePath& path) {
  return inner_.ResolvePath(path);
}

// Runs wholly inside the inner storage, so an overridden Read has no part in the copy. A subclass
// that converts data must override this too if the file is to hold the converted bytes.
bool DecoratedStorage::CopyRecordFile(const FilePath& destination, bool fail_if_exists) {
  return inner_.CopyRecordFile(destination, fail_if_exists);
}

bool DecoratedStorage::ReadRecordValue(RegistryValue& value) {
  return inner_.ReadRecordValue(value);
}

bool DecoratedStorage::StoreFileInPlace(const FilePath& path) {
  return inner_.StoreFileInPlace(path);
}

Log* DecoratedStorage::GetLog() {
  return inner_.GetLog();
}

void DecoratedStorage::SetLog(Log* log) {
  inner_.SetLog(log);
}

PathMapPtr DecoratedStorage::GetPathMap() {
  return inner_.GetPathMap();
}

void DecoratedStorage::SetPathMap(const PathMapPtr& map) {
  inner_.SetPathMap(map);
}

bool DecoratedStorage::GetParameters(StorageParameters* parameters) {
  return inner_.GetParameters(parameters);
}

bool DecoratedStorage::SetParameters(const StorageParameters* parameters) {
  return inner_.SetParameters(parameters);
}

KYVCatalogPtr DecoratedStorage::GetCatalog(int kind) {
  return inner_.GetCatalog(kind);
}

FileCatalogPtr DecoratedStorage::GetFileCatalog() {
  return inner_.GetFileCatalog();
}

ValueCatalogPtr DecoratedStorage::GetValueCatalog() {
  return inner_.GetValueCatalog();
}

KYVRecord* DecoratedStorage::GetFileRecord() {
  return inner_.GetFileRecord();
}

KeyRecord* DecoratedStorage::GetKeyRecord() {
  return inner_.GetKeyRecord();
}

ValueRecord* DecoratedStorage::GetValueRecord() {
  return inner_.GetValueRecord();
}

// The records are made by the inner storage, which is not told of the decorator.
bool DecoratedStorage::CreateRecords() {
  return inner_.CreateRecords();
}

// The process pointer arrives by value and is moved on, so no second reference is held during the
// check.
bool DecoratedStorage::Verify(ExecStatusProcessPtr process) {
  return inner_.Verify(std::move(process));
}

// The same buffer the inner storage answers with, not one of the decorator's; a subclass should
// not expect its contents to survive a call to the inner storage.
std::uint8_t* DecoratedStorage::GetIOBuffer() {
  return inner_.GetIOBuffer();
}

Storage* DecoratedStorage::GetCache() {
  return inner_.GetCache();
}

void DecoratedStorage::DumpCatalogs() {
  inner_.DumpCatalogs();
}
