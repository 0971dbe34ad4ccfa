// The platform's client-service interface class; the plug-in only holds one.
#pragma once

class CScdCsi {
 public:
  CScdCsi() = default;
  ~CScdCsi() = default;
};
