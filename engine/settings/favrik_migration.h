// The engine's clients of the outside guided-migration server, which makes one migration script
// per chosen application and names the items of the guided-migration tree. A wrapper lives for
// one use, on the thread that made it. Creation never throws: a missing server shows in
// IsCreated and the last HRESULT. Every other failed call throws ComException naming the
// operation; a call on a wrapper without the server object throws it with E_POINTER.
#ifndef ENGINE_SETTINGS_FAVRIK_MIGRATION_H_
#define ENGINE_SETTINGS_FAVRIK_MIGRATION_H_

#include <string>

#include "engine/settings/favrik_migration_interfaces.h"
#include "platform/com/com_ptr.h"
#include "shared/process/status.h"

class DatabaseAccessClient;
class InstalledApplicationIterator;

class FavrikMigration {
 public:
  // With `create`, the server object is made at once.
  explicit FavrikMigration(bool create = false);
  explicit FavrikMigration(IFavrikMigration* server);
  FavrikMigration(const FavrikMigration& other);
  FavrikMigration& operator=(const FavrikMigration& other);
  virtual ~FavrikMigration();

  // Makes the scripts without a status; true unless the server's status is then cancelled.
  virtual bool MakeScripts();
  virtual void Cancel();
  // Hands the server `status`'s COM object (null when it has none) for the making to report to.
  virtual void MakeScripts(const StatusPtr& status);
  virtual StatusPtr GetStatus();
  virtual bool GetMultiUser();
  virtual void SetMultiUser(bool multi_user);
  virtual std::string GetScriptsDirectory();
  virtual void SetScriptsDirectory(const std::string& folder);
  virtual bool IsCreated() const;
  virtual void Create();

  win::HRESULT GetLastResult() const { return last_result_; }

 protected:
  // The server, or ComException(`operation`, E_POINTER) without one.
  IFavrikMigration& Server(const char* operation) const;
  // Keeps `result`; throws ComException(`operation`, result) when it failed.
  void Check(win::HRESULT result, const char* operation);

  win::ComPtr<IFavrikMigration> server_;
  win::HRESULT last_result_ = 0;
};

class FavrikMigration2 : public FavrikMigration {
 public:
  // The first interface's object is always made; with `create` the second one is asked for.
  explicit FavrikMigration2(bool create = false);
  explicit FavrikMigration2(IFavrikMigration* server);
  // Throws ComException("FavrikMigration2::FavrikMigration2") when `server` does not answer for
  // the first interface.
  explicit FavrikMigration2(IFavrikMigration2* server);
  FavrikMigration2(const FavrikMigration2& other);
  FavrikMigration2& operator=(const FavrikMigration2& other);
  ~FavrikMigration2() override;

  bool MakeScripts() override { return FavrikMigration::MakeScripts(); }
  void MakeScripts(const StatusPtr& status) override { FavrikMigration::MakeScripts(status); }
  bool IsCreated() const override;
  void Create() override;
  // Asks the server for the scripts of the iterator's included applications, reading the machine
  // through `client`'s object when there is one. False when the server reports a failure.
  virtual bool MakeScripts(InstalledApplicationIterator applications,
                           const DatabaseAccessClient* client);
  virtual std::string GetRulesDocument();
  virtual void SetRulesDocument(const std::string& document);

  std::string GetApplicationOptionString();
  std::string GetSettingsOptionString();
  std::string GetUnknownOptionString(const std::string& application_path);

 private:
  IFavrikMigration2& Server2(const char* operation) const;
  void CreateSecond();

  win::ComPtr<IFavrikMigration2> server2_;
};

#endif  // ENGINE_SETTINGS_FAVRIK_MIGRATION_H_
