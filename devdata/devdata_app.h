// CDevdataApp: devdata's application object; it has no data and no behaviour of its own.
#pragma once
#include "devdata/api.h"

class DEVDATA_API CDevdataApp {
public:
  CDevdataApp() = default;
  virtual ~CDevdataApp() = default;
};
