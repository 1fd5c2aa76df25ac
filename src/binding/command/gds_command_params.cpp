// Matches a command's parameters with the entries of its descriptor areas. Inputs and outputs are
// counted apart, each in the order of `Params`; one that is both counts among both.

#include <algorithm>

#include "binding/command/gds_command.h"
#include "binding/command/param_transfer.h"

namespace xelvantis {
namespace {

// The cast is unchecked, so it holds only while the lists carry the class that GetParamDescClass
// names.
TXVCParamDesc& AsXVC(TParamDesc& param) { return static_cast<TXVCParamDesc&>(param); }

// Unbound inputs take no position in the areas. With inputs A, B and C, of which B is unbound, C
// lies in entry 1, not 2.
bool IsSent(const TXVCParamDesc& param) { return param.IsInput() && param.GetBound(); }

}  // namespace

TGDSCommand::TParamList TGDSCommand::InputParams() const {
  TParamList inputs;
  for (const auto& param : Params) {
    if (IsSent(AsXVC(*param))) inputs.push_back(&AsXVC(*param));
  }
  return inputs;
}

TGDSCommand::TParamList TGDSCommand::OutputParams() const {
  TParamList outputs;
  for (const auto& param : Params) {
    if (AsXVC(*param).IsOutput()) outputs.push_back(&AsXVC(*param));
  }
  return outputs;
}

// The server is asked once. The flag is set only after the describe has succeeded, so one that
// throws is asked again next time. The check comes first because the call dereferences the
// statement's handle.
const TSQLDA& TGDSCommand::InputDescription() {
  if (input_described_) return input_description_;
  CheckCursorOpen();
  input_description_.Describe([&](XSQLDA* header) {
    CheckStatus(Connection().GDS().isc_dsql_describe_bind(status_.data(), &*handle_,
                                                          Connection().SQLDialect(), header));
  });
  input_described_ = true;
  return input_description_;
}

// The pointer leads into this command's own description area, so it should not be kept past the
// next describe.
const TSQLVARAccessor* TGDSCommand::DescribedInput(int position) {
  const TSQLDA& description = InputDescription();
  return position >= 0 && position < description.Count() ? &description.Vars(position) : nullptr;
}

// Only a procedure call has outputs: the columns of a select are its record set's.
const TSQLDA& TGDSCommand::OutputDescription() {
  if (output_described_) return output_description_;
  if (statement_type_ == stmtExecProcedure) {
    output_description_.Assign(Columns());
  } else {
    // An area of no entries lets callers rely on Count() without a case of their own.
    output_description_.AllocSQLDA(0);
  }
  output_described_ = true;
  return output_description_;
}

// Walks the parameters in place: a list of them would cost an allocation at every prepare.
void TGDSCommand::DescribeInputParams() {
  one_row_written_ = false;
  const TSQLDA& description = InputDescription();
  int described = 0;
  for (int i = 0; i < Params.Count(); ++i) {
    TXVCParamDesc& param = Param(i);
    if (!IsSent(param)) continue;
    // More parameters are sent than the server has markers, so the surplus goes: with three sent
    // and two described, the one at index 2 is deleted. The loop must end here, because the
    // deletion changes the list that it walks.
    if (described == description.Count()) return DeleteParams(InputParams(), described);
    param.Describe(description.Vars(described++), *this);
  }
  // The opposite case: with one parameter sent and three entries, entries 1 and 2 each get a new
  // input.
  for (; described < description.Count(); ++described) {
    TXVCParamDesc& param = AsXVC(AddParam());
    param.SetParamType(pdInput);
    param.Describe(description.Vars(described), *this);
  }
}

// Adds the outputs that are missing and, unless `all`, describes only those without a type.
void TGDSCommand::DescribeOutputParams(bool all) {
  const TSQLDA& description = OutputDescription();
  const bool returning = SQLType == qtInsertReturning;
  TParamList outputs = OutputParams();
  for (int i = 0; i < description.Count(); ++i) {
    // The list grows in step with the entries, so outputs[i] below is always in range.
    if (static_cast<size_t>(i) == outputs.size()) {
      outputs.push_back(&AsXVC(AddParam()));
      outputs.back()->SetParamType(pdOutput);
      if (returning) params_changed_ = true;
    }
    TXVCParamDesc& param = *outputs[i];
    // A column with the alias ID names its parameter RET_ID, while a name taken from the RETURNING
    // clause stays.
    if (returning && param.GetName().empty()) {
      param.SetName("RET_" + description.Vars(i).AliasName());
    }
    // Even with `all`, a parameter that is an input too keeps the type it has, since that type
    // also serves the value it sends.
    if (param.GetDataType() == dtUnknown || (all && !param.IsInput())) {
      param.Describe(description.Vars(i), *this);
    }
  }

  // A server may answer RETURNING with a cursor, which leaves no outputs.
  if (outputs.size() > static_cast<size_t>(description.Count()) && (all || ReturnsRows())) {
    // Parameters that are inputs too leave this list first, so the deletion cannot take away a
    // value that is still to be sent.
    std::erase_if(outputs, [](const TXVCParamDesc* param) { return param->IsInput(); });
    DeleteParams(outputs, description.Count());
    if (ReturnsRows()) params_changed_ = true;
  }
}

// The marker records hold plain pointers to descriptors, so they go before the descriptor itself.
// A `first` at or past the end deletes nothing.
void TGDSCommand::DeleteParams(const TParamList& params, size_t first) {
  for (size_t i = first; i < params.size(); ++i) {
    std::erase_if(ParamsInfo, [&](const TDAParamInfo& info) { return info.ParamRef == params[i]; });
    Params.Remove(params[i]);
  }
}

// Entries lie row after row, the order in which BuildExecuteBlock numbers its markers. With three
// parameters a row, parameter 1 of row 1 goes to entry 1 * 3 + 1 = 4. The flag turns true only at
// the end, so a value that fails to be written leaves it false.
void TGDSCommand::FillInputSQLDA(TGDSCommand& source, int first_row, int rows) {
  one_row_written_ = false;
  int per_row = 0;
  for (const auto& param : source.Params) per_row += IsSent(AsXVC(*param)) ? 1 : 0;
  input_.AllocSQLDA(per_row * rows);
  if (per_row == 0) {
    one_row_written_ = rows == 1 && &source == this;
    return;
  }

  TGDSConnection& connection = source.Connection();
  int position = 0;
  for (const auto& owned : source.Params) {
    TXVCParamDesc& param = AsXVC(*owned);
    if (!IsSent(param)) continue;
    // Entries point into these items and growing may move them, so it comes before this
    // parameter's first write. The list is not shortened afterwards, and InputsAreIntegers refuses
    // one longer than a single item.
    if (param.InputItems.size() < static_cast<size_t>(rows)) param.InputItems.resize(rows);
    for (int row = 0; row < rows; ++row) {
      // Items count from 0 within this execution while values count from the batch's first row:
      // with first_row 10, item 0 carries the value of row 10.
      TParamTransfer transfer(source, connection, param, position, param.InputItems[row],
                              input_.Vars(row * per_row + position));
      source.WriteInput(transfer, first_row + row);
    }
    ++position;
  }
  one_row_written_ = rows == 1 && &source == this;
}

// Each parameter is an input that went as its transfer writes a 64-bit integer: labelled as one,
// in its item, and not null.
bool TGDSCommand::InputsAreIntegers() const {
  if (input_.Count() != Params.Count()) return false;
  for (int i = 0; i < input_.Count(); ++i) {
    const TXVCParamDesc& param = Param(i);
    const TSQLVARAccessor& entry = input_.Vars(i);
    if (!IsSent(param) || param.GetDataType() != dtInt64 || param.IsEncrypted() ||
        param.GetTZKind() != dtUnknown || param.GetItemNull(0) || param.InputItems.size() != 1) {
      return false;
    }
    const TParamItem& item = param.InputItems[0];
    if (entry.SqlType() != kSqlInt64 || !entry.IsNullable() || entry.SqlLen() != sizeof(int64_t) ||
        entry.SqlScale() != 0 || entry.SqlSubType() != 0 || entry.SqlData() != item.Buffer.data() ||
        entry.SqlInd() != &item.Indicator || item.Indicator != kIndicatorNotNull) {
      return false;
    }
  }
  return true;
}

// Each parameter keeps its item and its entry from row to row, and so its transfer, which asks
// for what the server describes of it once.
std::vector<TParamTransfer> TGDSCommand::PrepareInputRow() {
  one_row_written_ = false;
  const TParamList params = InputParams();
  input_.AllocSQLDA(static_cast<int>(params.size()));
  TGDSConnection& connection = Connection();
  std::vector<TParamTransfer> inputs;
  inputs.reserve(params.size());
  for (TXVCParamDesc* param : params) {
    if (param->InputItems.empty()) param->InputItems.resize(1);
    const auto position = static_cast<int>(inputs.size());
    inputs.emplace_back(*this, connection, *param, position, param->InputItems[0],
                        input_.Vars(position));
  }
  return inputs;
}

void TGDSCommand::FillInputRow(std::vector<TParamTransfer>& inputs, int row) {
  // The transfers took their connection when they were made, so each row checks that it is still
  // open.
  CheckConnection();
  for (TParamTransfer& input : inputs) WriteInput(input, row);
}

void TGDSCommand::WriteInput(TParamTransfer& transfer, int row) {
  try {
    transfer.WriteParamValue(row);
  } catch (...) {
    // The parameter and row are noted on the command that owns the descriptor, also when a batch
    // command sends the rows. The error itself passes on unchanged.
    failed_input_ = {&transfer.Param(), row};
    throw;
  }
}

bool TGDSCommand::WantsOutputs() const {
  // A RETURNING statement counts even before it has output descriptors, because
  // DescribeOutputParams adds them later.
  return SQLType == qtInsertReturning ||
         std::any_of(Params.begin(), Params.end(),
                     [](const auto& param) { return AsXVC(*param).IsOutput(); });
}

void TGDSCommand::FillOutputSQLDA() {
  const bool wants_outputs = WantsOutputs();
  // Describing comes before the list is taken: it adds missing outputs, so every entry finds its
  // parameter.
  if (wants_outputs) DescribeOutputParams(/*all=*/false);
  output_.AllocSQLDA(wants_outputs ? OutputDescription().Count() : 0);
  if (output_.Count() == 0) return;

  const TParamList outputs = OutputParams();
  for (int i = 0; i < output_.Count(); ++i) {
    TParamTransfer(*this, *outputs[i], outputs[i]->OutputItem, output_.Vars(i))
        .PrepareOutput(output_description_.Vars(i));
  }
}

// Relies on the area and parameter order that FillOutputSQLDA left for the same execution. `row`
// only says which row's value receives the result.
void TGDSCommand::ReadOutputParams(int row) {
  if (output_.Count() == 0) return;
  const TParamList outputs = OutputParams();
  for (int i = 0; i < output_.Count(); ++i) {
    TParamTransfer(*this, *outputs[i], outputs[i]->OutputItem, output_.Vars(i))
        .ReadOutputValue(row, output_description_.Vars(i));
  }
}

}  // namespace xelvantis
