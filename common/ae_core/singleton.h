// Process-wide instance pointer of the AE libraries' singleton classes.
#pragma once

namespace QvAe {

template <typename T>
class CSingleton {
 public:
  static T* GetInstance() { return m_pcInstance; }
  static void SetInstance(T* p) { m_pcInstance = p; }
  static void DeleteInstance() {
    delete m_pcInstance;
    m_pcInstance = nullptr;
  }

 private:
  static inline T* m_pcInstance = nullptr;
};

}  // namespace QvAe
