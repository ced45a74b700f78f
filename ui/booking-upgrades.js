'use strict';

// The waiting list: its page, the waiting-mode save of the appointment
// dialog, the slot search for a waiting customer, the offer of a slot freed
// by a cancellation, and booking a waiting customer through the appointment
// dialog. One dialog, #slot-dialog, made on first use, shows the slot search,
// the offer and the removal question in turn.

// The choices the slot dialog shows: { entry, slot } pairs, picked by index.
let offeredSlots = [];

const { waitingListPage, saveWaitingFromAppointment, offerWaitingSlot, closeSlotDialog, findWaitingSlot } = (() => {
  const STALE_ENTRY = 'This waiting entry is no longer available. Reopen it from the waiting list.';
  const INVALID_PREFERENCES = 'Choose a service, valid duration and price, and an available-from date of today or later.';
  const EDIT_HINT = 'Update customer details. Email and address are optional.';
  const BOOKING_STATUS_LINE = 'Review the slot and save. This customer stays in the queue until the booking is saved.';
  const SLOT_CANCELLED = 'Slot cancelled. Waiting customers can be scheduled from the Waiting list.';

  const waitlist = () => (Array.isArray(db?.waitlist) ? db.waitlist : []);
  const findEntry = (id) => waitlist().find((entry) => entry.id === id);
  const findClient = (id) => db.clients.find((client) => client.id === id);
  const hasService = (name) => db.services.some((service) => service.name === name);
  const hasEmployee = (id) => db.staff.some((employee) => employee.id === id);
  const appointmentForm = () => document.getElementById('appointment-form');

  // --- The page ---------------------------------------------------------------

  // Local date form of the moment an entry was made; nothing for a damaged one.
  function addedOn(createdAt) {
    const moment = new Date(String(createdAt ?? ''));
    return Number.isNaN(moment.getTime()) ? '—' : moment.toLocaleDateString();
  }

  function entryRow(entry) {
    const id = entry.id;
    const employee = entry.staff ? staffName(entry.staff) : 'Any employee';
    return html`<tr data-key="waiting:${id}">
        <td><strong class="waiting-name">${entry.client}</strong><small>${entry.contact || 'No contact provided'}</small></td>
        <td>${entry.service} · ${entry.duration} min<small>${employee}</small></td>
        <td>${entry.earliestDate}</td>
        <td>${addedOn(entry.createdAt)}</td>
        <td><div class="waiting-actions">
          <button type="button" class="button secondary" data-find-waiting="${id}">Find a slot</button>
          <button type="button" class="text-button" data-edit-waiting="${id}">Edit preferences</button>
          <button type="button" class="text-button waiting-remove" data-remove-waiting="${id}">Remove</button>
        </div></td>
      </tr>`;
  }

  function waitingListPage() {
    const entries = [...waitlist()].sort((a, b) =>
      String(a.createdAt ?? '').localeCompare(String(b.createdAt ?? '')));
    const body = entries.length ? entries.map(entryRow)
      : html`<tr><td colspan="5" class="waiting-empty">No customers waiting. Add someone when their preferred dates are full.</td></tr>`;
    return html`${title('Waiting list', 'Keep every opportunity. Find a free slot or move a customer to another day.',
      html`<button type="button" class="button primary" data-add-waiting>＋ Add customer</button>`)}
      <section class="panel waiting-banner">
        <div class="waiting-count"><strong>${entries.length}</strong><span>waiting</span></div>
        <div class="waiting-banner-text">
          <h2>Customers waiting for a visit</h2>
          <p>Customers stay here until their appointment is successfully saved. Cancelled slots can be offered to a matching customer.</p>
        </div>
        <span class="waiting-banner-icon">${uiIcon('Waiting list')}</span>
      </section>
      <section class="panel waiting-panel">
        <div class="table-wrap">
          <table class="waiting-table" id="waiting-table">
            <thead><tr><th>Customer</th><th>Service / employee</th><th>Available from</th><th>Added</th><th>Actions</th></tr></thead>
            <tbody>${body}</tbody>
          </table>
        </div>
      </section>`;
  }

  // --- Filling the appointment dialog -------------------------------------------

  function setField(form, name, value) {
    const field = form.elements.namedItem(name);
    if (field) field.value = value ?? '';
  }

  // A service that no longer exists stays chosen through an option of its own,
  // so the dialog never changes it silently.
  function chooseService(name) {
    const select = document.getElementById('service-select');
    if (name && ![...select.options].some((option) => option.value === name)) {
      select.add(new Option(name, name));
    }
    select.value = name ?? '';
  }

  function fillCustomer(form, entry) {
    setField(form, 'client', entry.client);
    fillAppointmentCustomerDetails(bookingCustomerDetails(entry, findClient(entry.clientId)));
  }

  function openWaitingForm(id) {
    const entry = id ? findEntry(id) : undefined;
    if (id && !entry) return;
    openAppointment('', entry?.clientId);
    const form = appointmentForm();
    if (!workspaceReady || !form) return;
    if (entry) {
      setField(form, 'waitingEntryId', entry.id);
      setSelectedClientId(entry.clientId ?? '');
      fillCustomer(form, entry);
      for (const name of ['contact', 'nic', 'gender']) form.elements.namedItem(name).required = false;
      document.getElementById('customer-required-hint').textContent = EDIT_HINT;
      chooseService(entry.service);
      for (const name of ['duration', 'price', 'notes']) setField(form, name, entry[name]);
      setField(form, 'date', entry.earliestDate);
      form.elements.namedItem('date').min = entry.earliestDate < localBookingDate() ? entry.earliestDate
        : localBookingDate();
    }
    setAppointmentDestination('waiting');
    // An employee who has left is no longer offered: the entry falls back to any.
    setField(form, 'staff', entry?.staff && hasEmployee(entry.staff) ? entry.staff : '');
    refreshAppointmentPricing();
    updateAppointmentAvailabilityHint();
  }

  function bookWaitingEntry(entry, slot) {
    closeSlotDialog();
    if (!entry || !slot) return;
    // The entry may have been edited since the dialog listed it.
    const current = findEntry(entry.id) ?? entry;
    openAppointment('', current.clientId);
    const form = appointmentForm();
    if (!workspaceReady || !form) return;
    setBookingFromWaitingId(current.id);
    fillCustomer(form, current);
    chooseService(current.service);
    for (const name of ['duration', 'price', 'notes']) setField(form, name, current[name]);
    setField(form, 'date', slot.date);
    setField(form, 'time', slot.time);
    setField(form, 'status', 'Confirmed');
    setScheduledStaffDraft(slot.staff);
    setAppointmentDestination('scheduled');
    setField(form, 'staff', slot.staff);
    refreshAppointmentPricing();
    document.getElementById('modal-title').textContent = 'Book waiting customer';
    document.getElementById('customer-scan-status').textContent = BOOKING_STATUS_LINE;
    updateAppointmentAvailabilityHint();
  }

  // --- Saving a waiting entry from the appointment dialog -----------------------

  function showFormError(message) {
    document.getElementById('form-error').textContent = message;
  }

  const numberOf = (value) => (String(value ?? '').trim() === '' ? Number.NaN : Number(value));

  const isCalendarDate = (text) => localNoon(text) !== null;

  function preferencesHold(values, editing) {
    const service = String(values.service ?? '');
    const date = String(values.date ?? '');
    const staff = String(values.staff ?? '');
    const duration = numberOf(values.duration);
    const price = numberOf(values.price);
    return String(values.client ?? '').trim() !== ''
      && (hasService(service) || (editing !== undefined && service === editing.service))
      && isCalendarDate(date)
      && (date >= localBookingDate() || (editing !== undefined && date === editing.earliestDate))
      && Number.isInteger(duration) && duration >= 5 && duration <= 480
      && Number.isFinite(price) && price >= 0
      && (staff === '' || hasEmployee(staff));
  }

  function waitingEntryFrom(values, details, editing) {
    return {
      ...details,
      id: editing?.id ?? uid(),
      clientId: '',
      client: String(values.client).trim(),
      contact: details.phone || details.email || '',
      service: String(values.service),
      staff: String(values.staff ?? ''),
      duration: Number(values.duration),
      price: Number(values.price),
      earliestDate: String(values.date),
      notes: String(values.notes ?? ''),
      createdAt: editing?.createdAt ?? new Date().toISOString(),
    };
  }

  async function saveWaitingFromAppointment(values) {
    const form = appointmentForm();
    if (!form || isWorking(form)) return false;
    const entryId = String(values.waitingEntryId ?? '');
    const editing = entryId ? findEntry(entryId) : undefined;
    if (String(values.id ?? '') !== '' || (entryId && !editing)) {
      showFormError(STALE_ENTRY);
      return false;
    }
    if (!preferencesHold(values, editing)) {
      showFormError(INVALID_PREFERENCES);
      return false;
    }
    const details = customerDetailsFromForm(values);
    const previous = editing ? bookingCustomerDetails(editing, findClient(editing.clientId)) : undefined;
    const detailsProblem = customerDetailsProblem(details, !editing, previous);
    if (detailsProblem) {
      showCustomerDetailsProblem(detailsProblem);
      return false;
    }
    const copy = structuredClone(db);
    const entry = waitingEntryFrom(values, details, editing);
    linkBookingClient(copy, entry, previous);
    copy.waitlist = (Array.isArray(copy.waitlist) ? copy.waitlist : []).filter((kept) => kept.id !== entry.id);
    copy.waitlist.push(entry);
    return saveAppointmentDialog(copy, () => {
      formSaved(form);
      if (formHasEdits(form)) {
        keepAsSavedEntry(form, entry);
        render();
      } else {
        document.getElementById('modal').close();
        navigate('Waiting list');
      }
      toast(editing ? 'Waiting customer updated' : 'Customer added to waiting list', 'success');
    });
  }

  // What the owner typed while the save ran stays, unsaved, in the dialog,
  // which now edits the entry just stored: its next save updates it.
  function keepAsSavedEntry(form, entry) {
    setField(form, 'waitingEntryId', entry.id);
    for (const name of ['contact', 'nic', 'gender']) form.elements.namedItem(name).required = false;
    document.getElementById('customer-required-hint').textContent = EDIT_HINT;
  }

  // --- The slot dialog ----------------------------------------------------------

  function slotDialog() {
    let dialog = document.getElementById('slot-dialog');
    if (!dialog) {
      dialog = pageDialog('slot-dialog', 'slot-dialog', { 'aria-labelledby': 'slot-dialog-title' });
    }
    return dialog;
  }

  function closeSlotDialog() {
    const dialog = document.getElementById('slot-dialog');
    if (dialog?.open) dialog.close();
  }

  function dialogHead(eyebrow, heading) {
    return html`<header class="slot-dialog-head">
        <div>
          ${eyebrow ? html`<p class="eyebrow">${eyebrow}</p>` : ''}
          <h2 id="slot-dialog-title">${heading}</h2>
        </div>
        <button type="button" class="icon-button slot-dialog-close" data-close-slots aria-label="Close">×</button>
      </header>`;
  }

  // Shows `markup` in the dialog (`kind` names what it shows), drawn anew, and
  // puts focus on its chosen control.
  function showSlotDialog(kind, markup) {
    const dialog = slotDialog();
    dialog.dataset.kind = kind;
    putMarkup(dialog, markup, 'inside', { fresh: true });
    if (!dialog.open) dialog.showModal();
    dialog.querySelector('[data-focus-first]')?.focus();
  }

  function slotChoices(choices, describe) {
    return html`${choices.map((choice, index) =>
      html`<button type="button" class="slot-choice" data-pick-slot="${index}">${describe(choice)}</button>`)}`;
  }

  function searchResults(entry, from) {
    const slots = availableWaitingSlots(entry, db, from);
    offeredSlots = slots.map((slot) => ({ entry, slot }));
    if (!slots.length) {
      return html`<p class="slot-none">No suitable slots found. Try another date or edit the preferred employee.</p>`;
    }
    return slotChoices(offeredSlots, ({ slot }) =>
      html`<strong>${slot.date} · ${slot.time}</strong><span>${staffName(slot.staff)} · Review booking →</span>`);
  }

  function findWaitingSlot(id, from = localBookingDate()) {
    const entry = findEntry(id);
    if (!entry) return;
    const dialog = slotDialog();
    // Searching again from another day refills the list and leaves the date
    // field (and its focus) alone.
    if (dialog.open && dialog.dataset.kind === 'search' && dialog.dataset.waitingId === entry.id) {
      putMarkup(dialog.querySelector('.slot-list'), searchResults(entry, from));
      return;
    }
    const results = searchResults(entry, from);
    showSlotDialog('search', html`${dialogHead('MAKE ROOM FOR A VISIT', `Find a slot for ${entry.client}`)}
      <label class="slot-search-field">Search from another day
        <input type="date" id="slot-search-date" data-waiting-id="${entry.id}" min="${localBookingDate()}" value="${from}" data-focus-first>
      </label>
      <p class="slot-dialog-line">${entry.duration} minutes · ${entry.service}. Searching the next 60 days, using opening hours when enforced (otherwise 09:00–18:00).</p>
      <div class="slot-list">${results}</div>`);
    dialog.dataset.waitingId = entry.id;
  }

  function offerWaitingSlot(slot) {
    if (!workspaceReady || !slot) return;
    const day = localBookingDate();
    const matches = waitlist().filter((entry) =>
      waitingFits(entry, slot, db.appointments, db.settings, day, db.staff));
    if (!matches.length) {
      if (waitlist().length) toast(SLOT_CANCELLED);
      return;
    }
    const freed = { date: slot.date, time: slot.time, staff: slot.staff };
    offeredSlots = matches.map((entry) => ({ entry, slot: freed }));
    showSlotDialog('offer', html`${dialogHead('A SLOT JUST OPENED', 'Offer this time to a waiting customer')}
      <p class="slot-dialog-line">${freed.date} · ${freed.time} · ${staffName(freed.staff)}</p>
      <div class="slot-list">${slotChoices(offeredSlots, ({ entry }) =>
        html`<strong translate="no">${entry.client}</strong><span>${entry.service} · ${entry.duration} min · Review booking →</span>`)}</div>
      <div class="slot-dialog-actions">
        <button type="button" class="button secondary" data-close-slots data-focus-first>Decide later</button>
      </div>`);
  }

  // --- Removing an entry --------------------------------------------------------

  function askRemoval(id) {
    const entry = findEntry(id);
    if (!entry) return;
    showSlotDialog('remove', html`${dialogHead('', 'Remove from waiting list?')}
      <p class="slot-dialog-line"><strong translate="no">${entry.client}</strong> will leave the queue. Existing bookings are kept.</p>
      <div class="slot-dialog-actions">
        <button type="button" class="button secondary" data-close-slots data-focus-first>Keep customer</button>
        <button type="button" class="button primary" data-confirm-remove-waiting="${entry.id}">Remove from queue</button>
      </div>`);
  }

  // A removal is the slot dialog's work: its button is busy (it keeps the
  // focus), the dialog stays, and Escape waits for the answer.
  async function removeEntry(id, button) {
    const dialog = slotDialog();
    const work = beginWork(button, { task: dialog, dialog });
    if (!work) return;
    const session = workspaceSession;
    const copy = structuredClone(db);
    copy.waitlist = (Array.isArray(copy.waitlist) ? copy.waitlist : []).filter((entry) => entry.id !== id);
    const saved = await persist(copy).finally(work.end);
    if (session !== workspaceSession || !saved) return;
    closeSlotDialog();
    render();
    toast('Customer removed from waiting list', 'success');
  }

  // --- Events -------------------------------------------------------------------

  document.addEventListener('click', (event) => {
    if (!(event.target instanceof Element)) return;
    const button = event.target.closest('[data-add-waiting], [data-edit-waiting], [data-find-waiting], '
      + '[data-remove-waiting], [data-pick-slot], [data-close-slots], [data-confirm-remove-waiting]');
    if (!button) return;
    const data = button.dataset;
    if ('addWaiting' in data) openWaitingForm();
    else if ('editWaiting' in data) openWaitingForm(data.editWaiting);
    else if ('findWaiting' in data) findWaitingSlot(data.findWaiting);
    else if ('removeWaiting' in data) askRemoval(data.removeWaiting);
    else if ('pickSlot' in data) {
      const choice = offeredSlots[Number(data.pickSlot)];
      if (choice) bookWaitingEntry(choice.entry, choice.slot);
    } else if ('closeSlots' in data) {
      if (!isWorking(slotDialog())) closeSlotDialog();
    } else removeEntry(data.confirmRemoveWaiting, button);
  });

  // A day before today (or a half-typed one) is ignored.
  document.addEventListener('change', (event) => {
    const field = event.target;
    if (!(field instanceof HTMLInputElement) || field.id !== 'slot-search-date') return;
    if (isCalendarDate(field.value) && field.value >= localBookingDate()) {
      findWaitingSlot(field.dataset.waitingId, field.value);
    }
  });

  return { waitingListPage, saveWaitingFromAppointment, offerWaitingSlot, closeSlotDialog, findWaitingSlot };
})();
