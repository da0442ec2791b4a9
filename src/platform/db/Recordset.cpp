#include "platform/db/Recordset.h"

#include "platform/db/cursors/Cursor.h"

namespace vesk::db {

// A record set is its cursor: the kind of cursor is chosen when it opens.
struct Recordset::Impl {
    std::unique_ptr<Cursor> cursor;
};

// ---- construction ----------------------------------------------------------

Recordset::Recordset(std::unique_ptr<Cursor> cursor) : d(std::make_unique<Impl>()) { d->cursor = std::move(cursor); }
Recordset::~Recordset() = default;

// ---- public surface ----------------------------------------------------------

RecordsetType Recordset::type() const { return d->cursor->type(); }
bool Recordset::updatable() const { return d->cursor->updatable(); }
QString Recordset::source() const { return d->cursor->source(); }
bool Recordset::bof() const { return d->cursor->bof(); }
bool Recordset::eof() const { return d->cursor->eof(); }
void Recordset::moveFirst() { d->cursor->moveFirst(); }
void Recordset::moveLast() { d->cursor->moveLast(); }
void Recordset::moveNext() { d->cursor->moveNext(); }
void Recordset::movePrevious() { d->cursor->movePrevious(); }
long Recordset::recordCount() { return d->cursor->recordCount(); }
long Recordset::positionCount() { return d->cursor->positionCount(); }
Bookmark Recordset::bookmark() const { return d->cursor->bookmark(); }
void Recordset::setBookmark(Bookmark b) { d->cursor->setBookmark(b); }
Bookmark Recordset::lastModified() const { return d->cursor->lastModified(); }

int Recordset::fieldCount() const { return d->cursor->fieldCount(); }
QString Recordset::fieldName(int i) const { return d->cursor->fieldName(i); }
int Recordset::fieldIndex(const QString& name) const { return d->cursor->fieldIndex(name); }
QVariant Recordset::value(const QString& field) const { return d->cursor->value(d->cursor->requireField(field)); }
QVariant Recordset::value(int i) const { return d->cursor->value(i); }
void Recordset::setValue(const QString& field, const QVariant& v) { d->cursor->setValue(field, v); }

void Recordset::addNew() { d->cursor->addNew(); }
void Recordset::edit() { d->cursor->beginEdit(); }
void Recordset::update() { d->cursor->update(); }
void Recordset::cancelUpdate() { d->cursor->cancelUpdate(); }
void Recordset::deleteRecord() { d->cursor->deleteRecord(); }
EditMode Recordset::editMode() const { return d->cursor->editMode(); }

void Recordset::setIndex(const QString& name) { d->cursor->setIndex(name); }
QString Recordset::index() const { return d->cursor->index(); }
void Recordset::seek(const QString& op, const QVariantList& keys) { d->cursor->seek(op, keys); }
bool Recordset::noMatch() const { return d->cursor->noMatch(); }

void Recordset::findFirst(const QString& criteria) { d->cursor->find(criteria, Cursor::Find::First); }
void Recordset::findNext(const QString& criteria) { d->cursor->find(criteria, Cursor::Find::Next); }
void Recordset::findLast(const QString& criteria) { d->cursor->find(criteria, Cursor::Find::Last); }
void Recordset::findPrevious(const QString& criteria) { d->cursor->find(criteria, Cursor::Find::Previous); }

void Recordset::requery() { d->cursor->requery(); }
void Recordset::close() { d->cursor->close(); }
bool Recordset::isOpen() const { return d->cursor->isOpen(); }

}  // namespace vesk::db
