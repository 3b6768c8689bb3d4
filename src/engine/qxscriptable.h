// Scriptable objects, their named properties, the script class registry and
// the shared argument list.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class QXLink;
class QXScriptableObject;
class YVariable;

// Terminator of the word lists of create() and invokeMethod(): the
// one-character text whose byte is 1.
extern const char QXArgEnd[];

inline bool isArgEnd(const char* word) {
  return word && word[0] == '\x01' && word[1] == '\0';
}

// What an event's record link is called with when its object is copied:
// the copy's new handler link and the copy.
struct QXSEventCopy {
  QXLink* handlerLink;
  QXScriptableObject* newOwner;
};

// Interned property name: equal texts give equal ids. Ids are > 0.
int32_t qxsNameId(const char* name);
int32_t qxsNameId(const char* name, size_t length);
// The id of a name already interned, 0 when no property ever had it.
int32_t qxsFindNameId(const char* name, size_t length);

class QXScriptableObjectProperty {
 public:
  enum Kind : int32_t { kData = 0, kEvent = 1, kMethod = 2 };

  QXScriptableObjectProperty(int32_t kind, const char* name, const QXLink* link);
  QXScriptableObjectProperty(const QXScriptableObjectProperty&) = delete;
  QXScriptableObjectProperty& operator=(const QXScriptableObjectProperty&) = delete;

  virtual QXScriptableObjectProperty* clone(QXScriptableObject* newOwner) = 0;
  virtual int32_t set(const char* text);   // base: 0
  virtual const char* get();               // base: "undefined"
  virtual int32_t invoke();                // base: 0
  virtual ~QXScriptableObjectProperty();   // deletes link

  int32_t kind;
  const char* name;  // not copied: must outlive the property
  QXLink* link;      // owned: method link, data setter, event handler
  int32_t nameId;    // qxsNameId(name)
  QXScriptableObject* owner = nullptr;  // object the property was added to
};

class QXSMethodProperty : public QXScriptableObjectProperty {
 public:
  QXSMethodProperty(const char* name, const QXLink* link);
  QXScriptableObjectProperty* clone(QXScriptableObject* newOwner) override;
  // With a link: rewinds the argument list, calls the link, answers 1.
  int32_t invoke() override;
  ~QXSMethodProperty() override;
};

class QXSDataProperty : public QXScriptableObjectProperty {
 public:
  QXSDataProperty(const char* name, const QXLink* setter, const QXLink* getter);
  QXScriptableObjectProperty* clone(QXScriptableObject* newOwner) override;
  // Calls the setter with the text as value; 1 when both exist.
  int32_t set(const char* text) override;
  // Calls the getter with the shared get buffer; answers the buffer always.
  const char* get() override;
  ~QXSDataProperty() override;

  QXLink* getter;  // owned
};

class QXSEventProperty : public QXScriptableObjectProperty {
 public:
  explicit QXSEventProperty(const char* name);
  // Copy of the handler (not retargeted), no record link; then the original's
  // record link is called with a QXSEventCopy for the copy.
  QXScriptableObjectProperty* clone(QXScriptableObject* newOwner) override;
  // Fires the handler: 1 when bound.
  int32_t invoke() override;
  ~QXSEventProperty() override;

  QXLink* recordLink;  // owned, null when none
};

class QXScriptableObject {
 public:
  // Size of the shared get buffer; getters write at most kGetBufferSize-1
  // characters and a NUL.
  static constexpr int kGetBufferSize = 256;

  QXScriptableObject();  // adds the event "born"
  // Deletes the properties and the completion link. Every script variable
  // still holding the object becomes undefined first.
  virtual ~QXScriptableObject();
  QXScriptableObject(const QXScriptableObject&) = delete;
  QXScriptableObject& operator=(const QXScriptableObject&) = delete;

  // Copy for an owner-to-owner assignment; null when the class cannot be
  // copied. Implementations use copyPropertiesTo.
  virtual QXScriptableObject* clone() = 0;
  // Description of the object; the default writes nothing (empty text).
  virtual void toText(char* buffer);
  // Adds the class's members; called once, on the most derived class.
  virtual void declareMembers() = 0;

  // Members (links are copied; first added wins in every lookup).
  void addDataProperty(const char* name, const QXLink* setter, const QXLink* getter);
  void addMethodProperty(const char* name, const QXLink* link);
  void addDefaultMethod(const QXLink* link);  // method "default"
  void addEventProperty(const char* name);
  void removeProperty(const char* name);

  // Fires the first event of that name: 1 when a handler is bound.
  int32_t trigger(const char* eventName);
  // Copies of both links replace the old ones (null clears); 0 when there is
  // no such event.
  int32_t bindEvent(const char* eventName, const QXLink* handler, const QXLink* record);
  // Rewinds the arguments; set(text) on the first property of that name:
  // 1 when it is data with a setter and text is not null.
  int32_t setProperty(const char* name, const char* text);
  // Rewinds the arguments; get() of the first data property; null when none.
  const char* getProperty(const char* name);
  // Texts ended by QXArgEnd. When the first word is not QXArgEnd the shared
  // argument list is refilled with the words, else left as is. 1 when the
  // first method of that name has a link.
  int32_t invokeMethod(const char* name, ...);
  // Same lookups by an interned id (qxsNameId), skipping the hashing.
  int32_t setPropertyId(int32_t nameId, const char* text);
  const char* getPropertyId(int32_t nameId);
  // Calls a copy of the completion link once, clearing it first.
  void signalDone();
  // Appends bound copies of every property to destination, gives it this
  // object's class, makes it current and runs the class's creation hook.
  void copyPropertiesTo(QXScriptableObject* destination);

  // The completion link (owned). The interpreter replaces it directly.
  QXLink* completionLink;
  // Class name of the registration (not copied); null until given a class.
  const char* className;

  // Property list access (in order).
  int32_t propertyCount() const { return static_cast<int32_t>(properties.size()); }
  QXScriptableObjectProperty* propertyAt(int32_t i) const;
  // First property of that name and kind (kind -1: any kind), or null.
  QXScriptableObjectProperty* findProperty(const char* name, int32_t kind) const;

  // ---- creation (registry) -------------------------------------------------
  // Object of a registered class from the words up to QXArgEnd (only
  // QXArgEnd: the argument list as already filled). Sets className, then
  // declareMembers. Runs no creation hook and leaves current() unchanged.
  static QXScriptableObject* create(const char* className, ...);
  // Same with the words cut from one line at blanks ("..." keeps blanks).
  static QXScriptableObject* createFromLine(const char* className, const char* line);
  // Gives a natively made object its class: becomes current; when it has no
  // class yet and the class is registered: declareMembers, className, and
  // the creation hook.
  static void setClass(QXScriptableObject* object, const char* className);
  // Object last given its class by setClass or copyPropertiesTo (null once
  // it is deleted).
  static QXScriptableObject* current();

  // ---- the shared argument list --------------------------------------------
  static void pushArg(const char* word);
  static void pushArg(const char* word, size_t length);
  static void rewindArgs();
  // Word at the cursor, cursor moves on; "" past the end. Valid until
  // clearArgs.
  static const char* nextArg();
  static void clearArgs();
  static int32_t argCount();

  // The shared get buffer.
  static char* getBuffer();

 private:
  friend class YVariable;
  friend class YHeap;
  struct Entry {
    int32_t nameId;
    int32_t kind;
    QXScriptableObjectProperty* property;
  };
  void append(QXScriptableObjectProperty* property);
  QXScriptableObjectProperty* lookup(int32_t nameId, int32_t kind) const;
  int32_t invokeMethodId(int32_t nameId);

  std::vector<Entry> properties;
  YVariable* holders_ = nullptr;  // script variables holding this object
};

typedef QXScriptableObject* (*QXSFactory)();

// One static registration per script class. The registry is built on first
// use, so registrations work from any static initialiser in any order.
class QXSR {
 public:
  QXSR(const char* className, QXSFactory factory);
  ~QXSR();
  QXSR(const QXSR&) = delete;
  QXSR& operator=(const QXSR&) = delete;

  // First registration of that name (case-sensitive); remembered for found().
  static bool find(const char* className);
  static bool exists(const char* className);
  static bool exists(const char* className, size_t length);
  static QXSR* found();
  static QXSR* lookup(const char* className);
  static QXSR* lookup(const char* className, size_t length);
  // Replaces the class's hook with a copy of link (null clears); false when
  // the class is not registered.
  static bool setCreationHook(const char* className, const QXLink* link);
  // Rewinds the arguments and calls the factory.
  static QXScriptableObject* construct(QXSR* registration);

  const char* className;
  QXSFactory factory;
  QXLink* creationHook;  // owned, null by default
};
