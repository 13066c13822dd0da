#include "zanengine/instance.h"

namespace zantir {

class Instance::Impl {
 public:
  explicit Impl(Parameters p) : params(std::move(p)) {}
  Parameters params;
};

Instance::Instance(Parameters params) : m_pImpl(std::make_unique<Impl>(std::move(params))) {}
Instance::~Instance() = default;
InstanceState Instance::State() const { return InstanceState::Started; }
const Parameters& Instance::Params() const { return m_pImpl->params; }
Status Instance::Mount(std::string_view) { return MakeError(err::kControlFileIdentify, "error in identifying control file"); }
Status Instance::Open(bool) { return MakeError(err::kNotMounted, "database not mounted"); }
Status Instance::Close() { return MakeError(err::kNotOpen, "database not open"); }
Status Instance::Dismount() { return MakeError(err::kNotMounted, "database not mounted"); }
void Instance::Abort() {}
Status Instance::SetLogMode(bool) { return MakeError(err::kNotMounted, "database not mounted"); }
Status Instance::Checkpoint() { return MakeError(err::kNotOpen, "database not open"); }
Status Instance::SwitchLogfile() { return MakeError(err::kNotOpen, "database not open"); }
Status Instance::CreateTable(std::string_view, const std::vector<Column>&) { return MakeError(err::kNotOpen, "database not open"); }
Status Instance::Commit(const std::vector<Insert>&) { return MakeError(err::kNotOpen, "database not open"); }
Status Instance::TableColumns(std::string_view, std::vector<Column>*) const { return MakeError(err::kNotOpen, "database not open"); }
Status Instance::Scan(std::string_view, std::vector<Row>*) const { return MakeError(err::kNotOpen, "database not open"); }
std::vector<std::string> Instance::Tables() const { return {}; }
DatabaseInfo Instance::Database() const { return {}; }
std::string Instance::DbName() const { return {}; }
uint32_t Instance::DbId() const { return 0; }
std::string Instance::LogMode() const { return "NOARCHIVELOG"; }
std::vector<DataFileInfo> Instance::DataFiles() const { return {}; }
std::vector<LogMemberInfo> Instance::LogMembers() const { return {}; }
std::vector<LogGroupInfo> Instance::LogGroups() const { return {}; }
std::vector<std::string> Instance::ControlFiles() const { return {}; }
uint64_t Instance::RedoBytesWritten() const { return 0; }

}  // namespace zantir
