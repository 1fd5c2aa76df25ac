#pragma once

namespace xelvantis {

class TCRConnection;
class TCRTransaction;

// Something that works on a connection and in a transaction, neither of which it owns.
class TCRService {
 public:
  virtual ~TCRService() = default;

  TCRConnection* Connection() const { return connection_; }
  virtual void SetConnection(TCRConnection* connection) { connection_ = connection; }
  TCRTransaction* Transaction() const { return transaction_; }
  virtual void SetTransaction(TCRTransaction* transaction) { transaction_ = transaction; }

 private:
  TCRConnection* connection_ = nullptr;
  TCRTransaction* transaction_ = nullptr;
};

}  // namespace xelvantis
