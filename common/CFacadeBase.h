#pragma once
// Abstract base of a facade: an object that puts one entry point in front of a
// group of library operations. It has no state of its own.

class CFacadeBase {
 public:
  CFacadeBase();
  CFacadeBase(const CFacadeBase& other);
  CFacadeBase& operator=(const CFacadeBase& other);
  virtual ~CFacadeBase();

  // The facade's one entry point, supplied by the derived class.
  virtual void Execute() = 0;
};
