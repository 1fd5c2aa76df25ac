#pragma once

#include <cstdint>
#include <map>

#include "python/framework/object_type.h"

namespace xelvantis {

// The settings of one pool. A change counts for the connections made afterwards.
struct TPythonConnectionPool {
  int32_t MinSize = 0;
  int32_t MaxSize = 100;
  int32_t Lifetime = 0;
  bool Validate = false;
};

// By pool id. Looking one up makes it, with the defaults.
using TPythonConnectionPools = std::map<int32_t, TPythonConnectionPool>;

// `connection_pool[id]`: the face of one pool's settings.
struct TPythonPoolObject : TPythonObject {
  using TPythonObject::TPythonObject;

  TPythonConnectionPool& Pool();

  int32_t Id = 0;
  PyRef Pooling;  // null for an object made by calling its type
};

// `connection_pool`: the switch and the settings of all pools. It is also the face of pool 0.
struct TPythonConnectionPooling : TPythonObject {
  using TPythonObject::TPythonObject;

  TPythonConnectionPool& Pool() { return Pools[Id]; }

  static constexpr int32_t Id = 0;
  bool Enabled = false;
  TPythonConnectionPools Pools;
};

struct TPythonConnectionPoolType : TPythonObjectType {
  TPythonConnectionPoolType();
};

struct TPythonConnectionPoolingType : TPythonObjectType {
  TPythonConnectionPoolingType();
};

}  // namespace xelvantis
