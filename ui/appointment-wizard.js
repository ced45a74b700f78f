'use strict';

// The appointment dialog: a two-step form (the customer, then the service
// and schedule) in which a booking is created or changed, its availability
// hint, its save, and the quick status control of appointment tables.
//
// A save works on a deep copy of `db` and persists it whole. Every opening
// is a new form (`formOpened`), so the after-effects of a save whose dialog
// was closed and opened again meanwhile are dropped (the saved document is
// kept).

let selectedClientId = '';
let appointmentStep = 1;
let bookingFromWaitingId = '';

// The waiting list and the scanner fill the dialog for a client or an entry of theirs.
function setSelectedClientId(id) {
  selectedClientId = id;
}

function setBookingFromWaitingId(id) {
  bookingFromWaitingId = id;
}

const {
  openAppointment, selectCustomer, fillAppointmentCustomerDetails, showAppointmentStep, focusCustomerScanStep,
  showCustomerDetailsProblem, updateAppointmentAvailabilityHint, appointmentStatusControl, saveAppointmentDialog,
  resetAppointmentDialog,
} = (() => {
  const bookingStatuses = ['Confirmed', 'Pending', 'Completed', 'Cancelled', 'No-show'];

  const NEW_REQUIRED_HINT = 'Name, phone, NIC and gender are required. Email and address are optional.';
  const EDIT_REQUIRED_HINT = 'Update customer details. Email and address are optional.';
  const OVERLAP_ON_SAVE = 'This team member already has an overlapping appointment.';
  const OVERLAP_IN_HINT = 'This employee already has another booking at this time.';
  const OVERLAP_ON_STATUS = 'That employee has another booking in this slot. Edit the appointment to choose another time.';
  const HINT_INCOMPLETE = 'Choose an employee, date and time to check availability.';
  const SCAN_INVITATION = 'Use Scan customer QR to open your camera, or enter a new customer’s details below.';
  const PREVIEW_ID = 'availability-preview';
  const ADDRESS_FIELDS = ['addressLine1', 'addressLine2', 'city', 'postalCode'];
  // The form field that holds each customer detail.
  const DETAIL_FIELD = { phone: 'contact' };
  // Fixed selects that show a stored value they do not offer through an option of its own.
  const KEPT_CHOICES = ['gender', 'status'];
  // Amounts whose stored value may have more decimals than the field's step.
  const STORED_AMOUNTS = ['price', 'deposit'];
  // Every fault of a field's validity but a step mismatch.
  const OTHER_FAULTS = ['valueMissing', 'typeMismatch', 'badInput', 'rangeUnderflow', 'rangeOverflow', 'customError'];

  const dialog = document.getElementById('modal');
  const form = document.getElementById('appointment-form');
  const fields = form.elements;
  const errorLine = document.getElementById('form-error');
  const submitButton = document.getElementById('appointment-submit');
  const addressBlock = document.getElementById('customer-address');

  // The amounts the owner changed since the dialog opened.
  const ownerAmounts = new Set();
  // The booking being edited as stored and as the dialog showed it when it
  // opened (null for a new one): a value the owner left as shown that a save
  // changed meanwhile is stored as that save left it.
  let openedBooking = null;
  let shownBooking = null;
  // Booking id → the status its quick status control is saving.
  const savingStatuses = new Map();

  const formValues = () => Object.fromEntries(new FormData(form));
  const clientById = (id) => (id ? db.clients.find((client) => client.id === id) : undefined);
  const destinationLocked = () => fields.id.value !== '' || fields.waitingEntryId.value !== ''
    || Boolean(bookingFromWaitingId);

  function showError(message) {
    errorLine.textContent = message;
  }

  // A stored value the select does not offer comes first, chosen, as the
  // document's own untranslated text, so that saving another field keeps it.
  function chooseStoredValue(select, value) {
    for (const own of select.querySelectorAll('option[data-stored-choice]')) own.remove();
    if (![...select.options].some((option) => option.value === value)) {
      const own = new Option(value, value);
      own.dataset.storedChoice = '';
      own.setAttribute('translate', 'no');
      select.prepend(own);
    }
    select.value = value;
  }

  // --- Customer ---------------------------------------------------------------

  function fillAppointmentCustomerDetails(source) {
    const details = customerDetailsFrom(source);
    for (const field of customerDetailFields) {
      const control = fields[DETAIL_FIELD[field] ?? field];
      if (KEPT_CHOICES.includes(control.name)) chooseStoredValue(control, details[field]);
      else control.value = details[field];
    }
    addressBlock.open = ADDRESS_FIELDS.some((field) => details[field] !== '');
  }

  function selectCustomer(clientId) {
    const client = clientById(clientId);
    selectedClientId = client?.id ?? '';
    fields.client.value = client?.name ?? '';
    fillAppointmentCustomerDetails(client ?? {});
  }

  // A different name must not keep another customer's contact details.
  function forgetSelectedCustomer() {
    if (!selectedClientId) return;
    selectedClientId = '';
    fillAppointmentCustomerDetails({});
  }

  // The first client with the booking's exact name and contact: bookings
  // saved before clients were linked carry no client id.
  function bookingClientId(booking) {
    if (booking.clientId) return booking.clientId;
    const contact = booking.contact ?? '';
    return db.clients.find((client) => client.name === booking.client && (client.contact ?? '') === contact)?.id ?? '';
  }

  // The details a customer had before this edit, to check only what changed.
  function previousDetails() {
    if (fields.id.value) {
      const booking = db.appointments.find((candidate) => candidate.id === fields.id.value);
      if (booking) return bookingCustomerDetails(booking, clientById(booking.clientId));
    }
    if (fields.waitingEntryId.value) {
      const entry = (db.waitlist ?? []).find((candidate) => candidate.id === fields.waitingEntryId.value);
      if (entry) return bookingCustomerDetails(entry, clientById(entry.clientId));
    }
    return undefined;
  }

  // --- Opening ----------------------------------------------------------------

  function fillOptions(select, options) {
    select.replaceChildren(...options.map(([text, value]) => new Option(text, value)));
  }

  function fillSelects(booking) {
    const services = db.services.map((service) => [service.name, service.name]);
    // A booking keeps a service that was removed since, rather than silently
    // taking another one.
    if (booking && !db.services.some((service) => service.name === booking.service)) {
      services.push([booking.service, booking.service]);
    }
    fillOptions(document.getElementById('service-select'), services);
    fillOptions(document.getElementById('staff-select'), db.staff.map((employee) => [employee.name, employee.id]));
  }

  function newBookingValues() {
    const service = db.services[0];
    return {
      id: '', date: localBookingDate(), time: '09:00', duration: service?.duration ?? 30,
      price: service?.price ?? 0, deposit: 0, status: db.settings.bookingStatus,
    };
  }

  function putValues(values) {
    for (const [name, value] of Object.entries(values)) {
      const field = fields.namedItem(name);
      if (field && !(field instanceof RadioNodeList) && field.type !== 'radio' && value !== undefined && value !== null) {
        if (KEPT_CHOICES.includes(name)) chooseStoredValue(field, String(value));
        else field.value = String(value);
      }
    }
  }

  function enableForm() {
    for (const control of form.querySelectorAll('input, select, textarea, button')) control.disabled = false;
  }

  function openAppointment(id, clientId) {
    if (!workspaceReady) return;
    const booking = id ? db.appointments.find((candidate) => candidate.id === id) : undefined;
    if (id && !booking) return;
    formOpened(form);

    for (const own of form.querySelectorAll('option[data-stored-choice]')) own.remove();
    form.reset();
    ownerAmounts.clear();
    fields.waitingEntryId.value = '';
    resetAutomaticScanner();
    document.getElementById('customer-scan-status').textContent = SCAN_INVITATION;
    selectedClientId = booking ? bookingClientId(booking) : '';

    fillSelects(booking);
    putValues(booking ?? newBookingValues());
    fields.client.value = booking?.client ?? '';
    fillAppointmentCustomerDetails(bookingCustomerDetails(booking ?? {}, clientById(selectedClientId)));

    const isNew = !booking;
    for (const name of ['contact', 'nic', 'gender']) fields[name].required = isNew;
    document.getElementById('customer-required-hint').textContent = isNew ? NEW_REQUIRED_HINT : EDIT_REQUIRED_HINT;
    const todayKey = localBookingDate();
    fields.date.min = booking && booking.date < todayKey ? booking.date : todayKey;
    if (isNew && clientId) selectCustomer(clientId);

    bookingFromWaitingId = '';
    enableForm();
    form.querySelector('[data-cancel-appointment]').textContent = 'Cancel';
    document.getElementById('modal-title').textContent = booking ? 'Edit appointment' : 'New appointment';
    showError('');

    setAppointmentDestination('scheduled', true);
    showAppointmentStep(1, false);
    if (!dialog.open) dialog.showModal();
    updateAppointmentAvailabilityHint();
    refreshAppointmentPricing();
    if (booking && savingStatuses.has(booking.id)) chooseStoredValue(fields.status, savingStatuses.get(booking.id));
    openedBooking = booking ?? null;
    shownBooking = booking ? appointmentFromForm() : null;
  }

  // --- Steps ------------------------------------------------------------------

  const FOCUSABLE = 'input:not([type="hidden"]):not(:disabled), select:not(:disabled), h3[tabindex]';

  function showAppointmentStep(step, focus = true) {
    appointmentStep = step === 2 ? 2 : 1;
    let section;
    for (const candidate of form.querySelectorAll('[data-step]')) {
      const current = Number(candidate.dataset.step) === appointmentStep;
      candidate.hidden = !current;
      if (current) section = candidate;
    }
    for (const item of form.querySelectorAll('[data-progress-step]')) {
      const number = Number(item.dataset.progressStep);
      if (number === appointmentStep) item.setAttribute('aria-current', 'step');
      else item.removeAttribute('aria-current');
      item.classList.toggle('complete', number < appointmentStep);
    }
    form.querySelector('[data-previous-step]').hidden = appointmentStep === 1;
    form.querySelector('[data-next-step]').hidden = appointmentStep === 2;
    submitButton.hidden = appointmentStep === 1;
    form.querySelector('.step-label').textContent = `Step ${appointmentStep} of 2`;
    showError('');
    dialog.scrollTop = 0;
    if (focus) section.querySelector(FOCUSABLE)?.focus({ preventScroll: true });
  }

  // After a pass is read the customer is known: Next is the way on.
  function focusCustomerScanStep() {
    showAppointmentStep(1, false);
    form.querySelector('[data-next-step]').focus({ preventScroll: true });
  }

  function focusField(field) {
    const block = field.closest('details');
    if (block) block.open = true;
    field.focus();
  }

  function formCustomerProblem() {
    const required = !fields.id.value && !fields.waitingEntryId.value;
    return customerDetailsProblem(customerDetailsFromForm(formValues()), required, previousDetails());
  }

  // A stored amount with more decimals than the field's step stays as it is
  // until the owner changes it; what the owner enters meets the step.
  function keptStoredAmount(field) {
    return STORED_AMOUNTS.includes(field.name) && !ownerAmounts.has(field.name) && field.validity.stepMismatch
      && !OTHER_FAULTS.some((fault) => field.validity[fault]);
  }

  function validateAppointmentSection(step) {
    const section = form.querySelector(`[data-step="${step}"]`);
    for (const field of section.querySelectorAll('input, select, textarea')) {
      if (!field.willValidate || keptStoredAmount(field) || field.checkValidity()) continue;
      if (appointmentStep !== step) showAppointmentStep(step, false);
      focusField(field);
      field.reportValidity();
      return false;
    }
    if (step !== 1) return true;
    const problem = formCustomerProblem();
    if (!problem) return true;
    showCustomerDetailsProblem(problem);
    return false;
  }

  // A customer details problem is shown on step one, with focus in its field.
  function showCustomerDetailsProblem({ field, message }) {
    showAppointmentStep(1, false);
    showError(message);
    focusField(fields[DETAIL_FIELD[field] ?? field]);
  }

  function nextStep() {
    if (validateAppointmentSection(1)) showAppointmentStep(2);
  }

  // --- Availability hint ------------------------------------------------------

  function availabilityHintLine() {
    let hint = document.getElementById('appointment-availability-hint');
    if (hint) return hint;
    hint = document.createElement('p');
    hint.id = 'appointment-availability-hint';
    hint.className = 'field-hint availability-hint';
    hint.setAttribute('role', 'status');
    hint.setAttribute('translate', 'no');
    hint.setAttribute('aria-live', 'polite');
    document.getElementById('staff-select').after(hint);
    return hint;
  }

  function weekdayOf(date) {
    const [year, month, day] = date.split('-').map(Number);
    return dayAtNoon(year, month - 1, day).getDay();
  }

  function workingSummary(employee, date) {
    const availability = employee.availability;
    if (!availability) {
      return `${employee.name} · No availability conflict. Set individual hours from Employees → Availability.`;
    }
    const ownHours = availability.useBusinessHours !== true;
    const week = ownHours ? availability.days : db.settings.hours;
    const day = Array.isArray(week) ? week[weekdayOf(date)] : undefined;
    let text = day ? `${employee.name} · Working ${day.open}–${day.close}` : employee.name;
    if (ownHours && day?.breakStart && day?.breakEnd) text += ` · Break ${day.breakStart}–${day.breakEnd}`;
    if (Number(availability.bufferMinutes) > 0) text += ` · ${availability.bufferMinutes}-minute gap`;
    return text;
  }

  function previewBooking(values) {
    return {
      id: values.id || PREVIEW_ID, client: values.client ?? '', service: values.service ?? '',
      staff: values.staff ?? '', date: values.date ?? '', time: values.time ?? '',
      duration: Number(values.duration), price: Number(values.price), deposit: Number(values.deposit),
      status: 'Confirmed',
    };
  }

  function updateAppointmentAvailabilityHint() {
    const hint = availabilityHintLine();
    const waiting = appointmentDestination() === 'waiting';
    hint.hidden = waiting;
    if (waiting) return;
    const preview = previewBooking(formValues());
    const employee = db.staff.find((candidate) => candidate.id === preview.staff);
    let message = '';
    let text;
    if (!employee || !preview.date || !preview.time || !preview.duration) {
      text = HINT_INCOMPLETE;
    } else {
      message = BookingModel.validateHours(preview, db.settings)
        || employeeAvailabilityError(preview, db)
        || (BookingModel.conflict(db.appointments, preview) ? OVERLAP_IN_HINT : '');
      text = message || workingSummary(employee, preview.date);
    }
    hint.textContent = text;
    hint.classList.toggle('warning', message !== '');
  }

  // --- Saving -----------------------------------------------------------------

  function appointmentFromForm() {
    const values = formValues();
    const details = customerDetailsFromForm(values);
    const appointment = { id: values.id || uid(), client: String(values.client ?? '').trim(), ...details };
    const contact = details.phone || details.email;
    if (contact) appointment.contact = contact;
    Object.assign(appointment, {
      service: values.service ?? '', staff: values.staff ?? '', date: values.date ?? '', time: values.time ?? '',
      duration: Number(values.duration), price: Number(values.price), deposit: Number(values.deposit),
      status: values.status ?? '',
    });
    if (values.notes) appointment.notes = values.notes;
    return appointment;
  }

  const moved = (booking, earlier) => ['date', 'time', 'duration', 'staff']
    .some((key) => String(booking[key]) !== String(earlier[key]));

  // `data` is the document the booking is judged on: `db`, or the newer
  // document a queued save is re-applied onto.
  function appointmentProblem(appointment, earlier, previous, data = db) {
    const isActive = active(appointment);
    const checks = [
      () => customerDetailsProblem(appointment, !earlier, previous)?.message ?? '',
      () => BookingModel.validate(appointment),
      () => (isActive && (!earlier || moved(appointment, earlier) || !active(earlier))
        ? BookingModel.validateHours(appointment, data.settings) : ''),
      () => (isActive && BookingModel.conflict(data.appointments, appointment) ? OVERLAP_ON_SAVE : ''),
      () => bookingDateError(appointment, earlier),
      () => (employeeBookingChanged(appointment, earlier) ? employeeAvailabilityError(appointment, data) : ''),
    ];
    for (const check of checks) {
      const message = check();
      if (message) return message;
    }
    return '';
  }

  // The dialog's rules for booking `id`, asked again when its save is
  // re-applied onto a newer document (`current`): the booking as it would be
  // stored in `stored`, against the one `current` holds.
  function bookingRecheck(id) {
    return (stored, current) => {
      const appointment = stored.appointments.find((booking) => booking.id === id);
      if (!appointment) return '';
      const earlier = current.appointments.find((booking) => booking.id === id);
      const client = earlier?.clientId ? current.clients.find((candidate) => candidate.id === earlier.clientId) : undefined;
      const previous = earlier ? bookingCustomerDetails(earlier, client) : undefined;
      return appointmentProblem(appointment, earlier, previous, stored);
    };
  }

  const slotOf = (booking) => ({ date: booking.date, time: booking.time, staff: booking.staff, duration: booking.duration });

  const destinationRadios = () => [...form.querySelectorAll('input[name="bookingType"]')];

  function setRadiosDisabled(disabled) {
    for (const radio of destinationRadios()) radio.disabled = disabled;
  }

  // The dialog's save protocol, shared with the waiting list's save.
  // `recheck` (of persist), when given, refuses the save with the text the
  // dialog shows in its error line.
  async function saveAppointmentDialog(copy, afterSave, recheck) {
    const session = workspaceSession;
    // Busy, not disabled: a pressed button or radio keeps the focus, and a
    // key on it changes nothing until the save answers; Escape waits for it.
    const work = beginWork(submitButton, { task: form, also: destinationRadios(), form, dialog });
    const unchanged = () => session === workspaceSession && work.sameForm();
    let saved = false;
    let broken = '';
    const rules = recheck && ((stored, current) => { broken = recheck(stored, current); return broken; });
    try {
      // The core's reason goes beside the values the owner may now correct.
      saved = await persist(copy, (reason) => { if (unchanged()) showError(reason); }, rules);
      if (saved && unchanged()) afterSave();
      else if (broken && unchanged()) {
        showError(broken);
        updateAppointmentAvailabilityHint();
      }
    } finally {
      work.end();
      if (unchanged()) setRadiosDisabled(destinationLocked());
    }
    return saved;
  }

  // The booking to store: a value the owner left as the dialog showed it,
  // which a save that answered since it opened changed (a quick status),
  // is stored as that save left it, never put back.
  function withStoredValues(appointment) {
    const stored = db.appointments.find((booking) => booking.id === appointment.id);
    if (!stored || openedBooking?.id !== appointment.id || stored === openedBooking) return appointment;
    const merged = { ...appointment };
    for (const key of new Set([...Object.keys(stored), ...Object.keys(openedBooking)])) {
      const leftAsShown = Object.is(appointment[key], shownBooking[key]);
      if (!leftAsShown || Object.is(stored[key], openedBooking[key])) continue;
      if (Object.hasOwn(stored, key)) merged[key] = stored[key];
      else delete merged[key];
    }
    return merged;
  }

  async function saveAppointment() {
    const appointment = withStoredValues(appointmentFromForm());
    const earlier = db.appointments.find((booking) => booking.id === appointment.id);
    const previous = earlier ? bookingCustomerDetails(earlier, clientById(earlier.clientId)) : undefined;
    const message = appointmentProblem(appointment, earlier, previous);
    if (message) {
      showError(message);
      return;
    }
    showError('');
    const copy = structuredClone(db);
    const index = copy.appointments.findIndex((booking) => booking.id === appointment.id);
    if (index >= 0) copy.appointments[index] = appointment;
    else copy.appointments.push(appointment);
    linkBookingClient(copy, appointment, previous);
    if (bookingFromWaitingId) {
      const entryId = bookingFromWaitingId;
      copy.waitlist = (copy.waitlist ?? []).filter((entry) => entry.id !== entryId);
    }
    const freed = earlier && earlier.status !== 'Cancelled' && appointment.status === 'Cancelled';
    await saveAppointmentDialog(copy, () => {
      bookingFromWaitingId = '';
      formSaved(form);
      if (formHasEdits(form)) keepAsSavedAppointment(appointment);
      else dialog.close();
      render();
      toast('Appointment saved', 'success');
      if (freed) offerWaitingSlot(slotOf(earlier));
    }, bookingRecheck(appointment.id));
  }

  // What the owner typed while the save ran stays, unsaved, in the dialog,
  // which now edits the booking just stored: its next save updates it.
  function keepAsSavedAppointment(appointment) {
    fields.id.value = appointment.id;
    openedBooking = db.appointments.find((booking) => booking.id === appointment.id) ?? null;
    shownBooking = { ...appointment };
    for (const name of ['contact', 'nic', 'gender']) fields[name].required = false;
    document.getElementById('customer-required-hint').textContent = EDIT_REQUIRED_HINT;
    document.getElementById('modal-title').textContent = 'Edit appointment';
  }

  function submitAppointment() {
    if (appointmentStep === 1) {
      nextStep();
      return;
    }
    if (isWorking(form)) return;
    showError('');
    if (!validateAppointmentSection(1) || !validateAppointmentSection(2)) return;
    if (appointmentDestination() === 'waiting') {
      saveWaitingFromAppointment(formValues());
      return;
    }
    saveAppointment();
  }

  // --- Quick status control ---------------------------------------------------

  function appointmentStatusControl(booking) {
    const status = String(booking.status ?? '');
    const options = bookingStatuses.map((choice) =>
      html`<option value="${choice}"${choice === status ? ' selected' : ''}>${choice}</option>`);
    // A stored status the control does not list comes first, chosen, as the
    // dialog's select shows it, so the table never shows another status.
    if (!bookingStatuses.includes(status)) {
      options.unshift(html`<option value="${status}" selected translate="no" data-stored-choice>${status}</option>`);
    }
    return html`<select class="quick-status ${status.toLowerCase()}" data-booking-status="${booking.id}" aria-label="${`Status for ${booking.client ?? ''}`}">${options}</select>`;
  }

  // `data` as for appointmentProblem.
  function statusProblem(proposed, booking, data = db) {
    const reactivated = active(proposed) && !active(booking);
    return bookingDateError(proposed, booking)
      || (reactivated ? BookingModel.validateHours(proposed, data.settings) : '')
      || (active(proposed) && BookingModel.conflict(data.appointments, proposed) ? OVERLAP_ON_STATUS : '')
      || (employeeBookingChanged(proposed, booking) ? employeeAvailabilityError(proposed, data) : '');
  }

  async function changeQuickStatus(select) {
    const booking = db.appointments.find((candidate) => candidate.id === select.dataset.bookingStatus);
    if (!booking) return;
    const putBack = () => { select.value = booking.status; };
    if (!bookingStatuses.includes(select.value)) {
      putBack();
      return;
    }
    const proposed = { ...booking, status: select.value };
    const message = statusProblem(proposed, booking);
    if (message) {
      putBack();
      showAppAlert(message, 'warning');
      return;
    }
    // Busy, not disabled: the owner's focus stays on it, and a key pressed
    // before the save answers changes nothing.
    valueTaken(select);
    const work = beginWork(select);
    savingStatuses.set(booking.id, proposed.status);
    const copy = structuredClone(db);
    copy.appointments = copy.appointments.map((candidate) => (candidate.id === booking.id ? proposed : candidate));
    // Re-applied onto a newer document, the change is judged there.
    let broken = '';
    const recheck = (stored, current) => {
      const after = stored.appointments.find((candidate) => candidate.id === booking.id);
      const before = current.appointments.find((candidate) => candidate.id === booking.id);
      broken = after && before ? statusProblem(after, before, stored) : '';
      return broken;
    };
    let saved = false;
    try {
      saved = await persist(copy, undefined, recheck);
    } finally {
      savingStatuses.delete(booking.id);
      work.end();
      showStoredStatus(booking.id);
    }
    if (saved) {
      render();
      toast('Appointment status updated', 'success');
      if (booking.status !== 'Cancelled' && proposed.status === 'Cancelled') offerWaitingSlot(slotOf(booking));
      return;
    }
    putBack();
    if (broken) showAppAlert(broken, 'warning');
  }

  // The dialog open on booking `id` shows its stored status once a quick
  // status save answered, unless the owner chose one there.
  function showStoredStatus(id) {
    const stored = db.appointments.find((booking) => booking.id === id);
    if (!dialog.open || fields.id.value !== id || !stored || valueTyped(fields.status)) return;
    chooseStoredValue(fields.status, String(stored.status ?? ''));
    if (shownBooking?.id === id) shownBooking.status = fields.status.value;
  }

  // --- Events -----------------------------------------------------------------

  // Enter in a step-one field never submits the form by itself; only a
  // plain, single press moves on to step two.
  function onStepOneEnter(event) {
    if (event.key !== 'Enter' || event.isComposing) return;
    if (!(event.target instanceof HTMLInputElement) || !event.target.closest('[data-step="1"]')) return;
    event.preventDefault();
    if (event.repeat || event.ctrlKey || event.altKey || event.metaKey) return;
    nextStep();
  }

  function onServiceChange() {
    const service = db.services.find((candidate) => candidate.name === fields.service.value);
    if (service) {
      fields.duration.value = String(service.duration);
      fields.price.value = String(service.price);
      ownerAmounts.delete('price');
    }
    refreshAppointmentPricing(true);
  }

  form.addEventListener('submit', (event) => {
    event.preventDefault();
    submitAppointment();
  });
  form.addEventListener('keydown', onStepOneEnter);
  form.addEventListener('input', (event) => {
    if (STORED_AMOUNTS.includes(event.target.name)) ownerAmounts.add(event.target.name);
    if (event.target === fields.client) forgetSelectedCustomer();
    if (event.target === fields.duration) refreshAppointmentPricing(true);
    updateAppointmentAvailabilityHint();
  });
  form.addEventListener('change', (event) => {
    if (event.target === fields.service) onServiceChange();
    else if (event.target.name === 'bookingType') setAppointmentDestination(event.target.value);
    updateAppointmentAvailabilityHint();
  });
  form.querySelector('[data-next-step]').addEventListener('click', nextStep);
  form.querySelector('[data-previous-step]').addEventListener('click', () => showAppointmentStep(1));
  for (const closer of form.querySelectorAll('[data-close-appointment], [data-cancel-appointment]')) {
    closer.addEventListener('click', () => dialog.close());
  }
  document.addEventListener('change', (event) => {
    const select = event.target;
    if (select instanceof HTMLSelectElement && select.matches('select.quick-status[data-booking-status]')) {
      changeQuickStatus(select);
    }
  });

  // At sign-out: the dialog closes and keeps nothing of the last workspace.
  function resetAppointmentDialog() {
    if (dialog.open) dialog.close();
    form.reset();
    document.getElementById('staff-select').replaceChildren();
    document.getElementById('service-select').replaceChildren();
  }

  return {
    openAppointment, selectCustomer, fillAppointmentCustomerDetails, showAppointmentStep, focusCustomerScanStep,
    showCustomerDetailsProblem, updateAppointmentAvailabilityHint, appointmentStatusControl, saveAppointmentDialog,
    resetAppointmentDialog,
  };
})();
