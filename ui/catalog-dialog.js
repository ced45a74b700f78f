'use strict';

// The Services page and the catalogue dialog: one modal dialog that shows, one
// at a time, the service form of the Services page and the employee and role
// forms of the Employees page, with the service form's duration pricing.

const catalogDialog = pageDialog('catalog-dialog', 'modal catalog-dialog');

const {
  services, organizeCatalogForms, openCatalogDialog, catalogFormError, catalogEdit, serviceFormRate,
  catalogFormSavedAs, catalogSaveBegins, catalogFormToKeep, resetCatalogDialog,
} = (() => {
  // The reference rate (duration, price) of each open service form.
  const serviceFormRates = new WeakMap();
  const catalogFormLabels = { 'team-form': 'Register employee', 'role-form': 'Add role', 'service-form': 'Add service' };

  // The dialog's forms, in the order their create buttons stand.
  const CATALOG_FORM_IDS = ['team-form', 'role-form', 'service-form'];
  // A form opened for a new record never keeps these from an earlier edit.
  const RECORD_FIELDS = ['recordId', 'photo', 'originalRole'];
  const EDIT_HEADINGS = { 'service-form': 'Edit service', 'team-form': 'Edit employee', 'role-form': 'Edit role' };
  const SAVE_CHANGES = 'Save changes';
  const SAVE_FAILED = 'Unable to save. Please try again.';
  const NO_NAME = 'Please enter a service name.';
  const DUPLICATE_NAME = 'A service with that name already exists.';
  const INVALID_SERVICE = 'Enter a valid duration (5-480 minutes) and a non-negative price.';
  const PRICE_IN_CENTS = 'Enter a price with no more than two decimal places.';
  const PRICING_SUMMARIES = {
    duration: 'Set the price for this duration. Changing duration updates the price automatically; entering a new price sets a new rate.',
    fixed: 'One fixed price, regardless of appointment duration.',
  };
  const MIN_DURATION = 5;
  const MAX_DURATION = 480;

  // --- The Services page -------------------------------------------------------

  function serviceRate(service) {
    if (service.pricingMode !== 'duration') return 'Fixed price';
    return `${money(service.basePrice ?? 0)} per ${service.baseDuration ?? ''} min`;
  }

  function serviceCard(service) {
    return html`<article class="card service-card" data-key="service:${service.id}">
        <span class="service-card-icon" aria-hidden="true">◇</span>
        <h3 class="service-card-name">${service.name}</h3>
        <p class="service-card-facts">
          <span class="service-card-duration">${service.duration} minutes</span>
          <strong class="service-card-price">${money(service.price)}</strong>
        </p>
        <small class="service-card-rate">${serviceRate(service)}</small>
        <button type="button" class="text-button service-card-edit" data-catalog-edit="${service.id}">Edit details ↗</button>
      </article>`;
  }

  function serviceForm() {
    return html`<form id="service-form" class="catalog-form" novalidate>
        <input type="hidden" name="recordId">
        <h2>Add a service</h2>
        <div class="field">
          <label for="service-name">Service name</label>
          <input id="service-name" name="name" type="text" maxlength="100" autocomplete="off" required>
        </div>
        ${servicePricingFields()}
        <div class="catalog-form-actions">
          <button type="button" class="button secondary" data-action="cancel-catalog" hidden>Cancel</button>
          <button type="submit" class="button primary">Add service</button>
        </div>
      </form>`;
  }

  function services() {
    const list = Array.isArray(db.services) ? db.services : [];
    const count = list.length;
    const cards = count ? list.map(serviceCard)
      : html`<p class="empty-state service-empty">No services registered yet. Add your first service to get started.</p>`;
    return html`${title('Service catalog', 'Create the services your clients come back for.')}
      <p class="catalog-count" role="status"><strong>${count}</strong> ${count === 1 ? 'service registered' : 'services registered'}</p>
      <div id="service-cards" class="service-grid">${cards}</div>
      ${serviceForm()}`;
  }

  // --- Pricing of the service form ---------------------------------------------

  function servicePricingFields() {
    return html`<fieldset class="pricing-option">
          <legend>Pricing option</legend>
          <label class="pricing-choice"><input type="radio" name="pricingMode" value="fixed" checked><span>Fixed price</span></label>
          <label class="pricing-choice"><input type="radio" name="pricingMode" value="duration"><span>Duration-based</span></label>
        </fieldset>
        <div class="catalog-grid">
          <div class="field">
            <label for="service-duration">Duration (minutes)</label>
            <input id="service-duration" name="duration" type="number" min="5" max="480" step="1" value="30" required>
          </div>
          <div class="field">
            <label for="service-price">Price</label>
            <input id="service-price" name="price" type="number" min="0" step="0.01" value="0" required>
          </div>
        </div>
        <p class="field-hint pricing-summary" aria-live="polite">${PRICING_SUMMARIES.fixed}</p>`;
  }

  // A number, or a field's text of one; not-a-number for an empty field.
  function numberOf(value) {
    if (typeof value === 'number') return value;
    return typeof value === 'string' && value.trim() !== '' ? Number(value) : NaN;
  }

  function pricingMode(form) {
    return form.querySelector('input[name="pricingMode"]:checked')?.value === 'duration' ? 'duration' : 'fixed';
  }

  function fieldOf(form, name) {
    return form.elements.namedItem(name);
  }

  function serviceFormRate(form) {
    return serviceFormRates.get(form) ?? null;
  }

  function refreshServicePricing(form, recalculate, resetRate) {
    const duration = fieldOf(form, 'duration');
    const price = fieldOf(form, 'price');
    if (!duration || !price) return;
    if (resetRate || !serviceFormRates.has(form)) {
      serviceFormRates.set(form, { duration: numberOf(duration.value), price: numberOf(price.value) });
    }
    price.readOnly = false;
    const mode = pricingMode(form);
    if (mode === 'duration' && recalculate) {
      const rate = serviceFormRates.get(form);
      const scaled = servicePriceForDuration(
        { pricingMode: 'duration', baseDuration: rate.duration, basePrice: rate.price }, duration.value);
      price.value = Number.isNaN(scaled) ? '' : scaled.toFixed(2);
    }
    const summary = form.querySelector('.pricing-summary');
    if (summary) summary.textContent = PRICING_SUMMARIES[mode];
  }

  function restoreServiceFormRate(form, service) {
    const byDuration = service.pricingMode === 'duration'
      && Number.isFinite(service.baseDuration) && Number.isFinite(service.basePrice);
    serviceFormRates.set(form, byDuration
      ? { duration: service.baseDuration, price: service.basePrice }
      : { duration: numberOf(service.duration), price: numberOf(service.price) });
    refreshServicePricing(form, false, false);
  }

  // --- Saving a service --------------------------------------------------------

  function sameName(a, b) {
    return String(a ?? '').trim().toLowerCase() === b.toLowerCase();
  }

  function serviceFromForm(form, name) {
    const mode = pricingMode(form);
    const service = { pricingMode: mode };
    if (mode === 'duration') {
      const rate = serviceFormRate(form) ?? { duration: NaN, price: NaN };
      service.baseDuration = rate.duration;
      service.basePrice = rate.price;
    }
    Object.assign(service, {
      id: fieldOf(form, 'recordId').value || uid(),
      name,
      duration: numberOf(fieldOf(form, 'duration').value),
      price: numberOf(fieldOf(form, 'price').value),
    });
    if (mode === 'duration') service.price = servicePriceForDuration(service, service.duration);
    return service;
  }

  const wholeDuration = (minutes) => Number.isInteger(minutes) && minutes >= MIN_DURATION && minutes <= MAX_DURATION;

  function serviceValid(service) {
    return wholeDuration(service.duration) && Number.isFinite(service.price) && service.price >= 0
      && (service.pricingMode !== 'duration' || wholeDuration(service.baseDuration));
  }

  // The price field has the booking dialog's step and bounds, so the
  // browser's own check refuses here what the dialog would refuse. The edited
  // service's stored price passes as it is, as it does in the dialog.
  function priceInCents(form, id) {
    const field = fieldOf(form, 'price');
    if (!field.validity.stepMismatch) return true;
    const stored = id ? (db.services ?? []).find((service) => service.id === id) : undefined;
    return stored !== undefined && stored.price === numberOf(field.value);
  }

  // The refusal of the form's values, or '' with the service to save.
  function checkedService(form) {
    const name = fieldOf(form, 'name').value.trim();
    if (!name) return { problem: NO_NAME };
    const id = fieldOf(form, 'recordId').value;
    if ((db.services ?? []).some((other) => other.id !== id && sameName(other.name, name))) {
      return { problem: DUPLICATE_NAME };
    }
    const service = serviceFromForm(form, name);
    if (!serviceValid(service)) return { problem: INVALID_SERVICE };
    return priceInCents(form, id) ? { problem: '', service } : { problem: PRICE_IN_CENTS };
  }

  // An edited service keeps keys the pages do not know; a fixed one loses its
  // reference rate.
  function withService(document, service) {
    const copy = structuredClone(document);
    copy.services = Array.isArray(copy.services) ? copy.services : [];
    const index = copy.services.findIndex((existing) => existing.id === service.id);
    if (index < 0) {
      copy.services.push(service);
      return { copy, updated: false };
    }
    const merged = { ...copy.services[index], ...service };
    if (service.pricingMode !== 'duration') {
      delete merged.baseDuration;
      delete merged.basePrice;
    }
    copy.services[index] = merged;
    return { copy, updated: true };
  }

  async function saveService(form) {
    if (isWorking(form)) return;
    const { problem, service } = checkedService(form);
    catalogFormError(form, problem);
    if (problem) return;
    const session = workspaceSession;
    const { copy, updated } = withService(db, service);
    const saving = catalogSaveBegins(form);
    const saved = await persist(copy).finally(saving.end);
    if (session !== workspaceSession) return;
    if (!saved) {
      if (saving.sameForm()) catalogFormError(form, SAVE_FAILED);
      return;
    }
    if (saving.sameForm()) {
      catalogFormSavedAs(form, 'recordId', service.id);
      formSaved(form);
    }
    render();
    toast(updated ? 'Service updated' : 'Service registered', 'success');
  }

  // The form the open dialog shows that a redraw leaves as it is: one the
  // owner changed and has not saved, or one opened for a new record, which a
  // redraw has nothing newer to put in.
  function catalogFormToKeep() {
    if (!catalogDialog.open) return null;
    const form = [...catalogDialog.querySelectorAll('form')].find((candidate) => !candidate.hidden);
    if (!form) return null;
    const forRecord = ['recordId', 'originalRole'].some((name) => fieldOf(form, name)?.value);
    return formHasEdits(form) || !forRecord ? form : null;
  }

  // A save of `form` begins (none is on its way: the caller asked
  // `isWorking(form)`): its submit button is busy, Escape waits until `end`,
  // and `sameForm()` says whether the dialog still shows the opening the save
  // began from, not one opened afresh meanwhile.
  function catalogSaveBegins(form) {
    return beginWork(submitButton(form), { task: form, form, dialog: catalogDialog });
  }

  // A saved form becomes the edit form of the record it stored (its key in
  // field `keyField`), so that the dialog, kept open where the owner typed on
  // during the save, updates that record next time and never stores another.
  function catalogFormSavedAs(form, keyField, key) {
    form.elements.namedItem(keyField).value = key;
    const heading = formHeading(form);
    if (heading) heading.textContent = EDIT_HEADINGS[form.id];
    const submit = submitButton(form);
    if (submit) submit.textContent = SAVE_CHANGES;
  }

  // --- The catalogue dialog ----------------------------------------------------

  function catalogFormError(form, message) {
    const line = form?.querySelector('.catalog-form-error');
    if (line) line.textContent = message;
  }

  function formHeading(form) {
    return form.querySelector('h2, h3');
  }

  function submitButton(form) {
    return form.querySelector('[type="submit"]');
  }

  // The form's child that holds its submit button: the error line and an
  // added Cancel button go beside it.
  function actionsRow(form) {
    let row = submitButton(form);
    while (row && row.parentElement !== form) row = row.parentElement;
    return row;
  }

  function cancelButton() {
    const button = document.createElement('button');
    button.type = 'button';
    button.className = 'button secondary';
    button.dataset.action = 'cancel-catalog';
    button.textContent = 'Cancel';
    return button;
  }

  function errorLine() {
    const line = document.createElement('p');
    line.className = 'form-error catalog-form-error';
    line.setAttribute('role', 'alert');
    return line;
  }

  function prepareForm(form) {
    form.hidden = true;
    const heading = formHeading(form);
    if (heading) heading.id = `${form.id}-title`;
    const row = actionsRow(form);
    if (row) row.before(errorLine());
    else form.append(errorLine());
    const cancel = form.querySelector('[data-action="cancel-catalog"]');
    if (cancel) cancel.hidden = false;
    else {
      const submit = submitButton(form);
      if (submit) submit.before(cancelButton());
      else form.append(cancelButton());
    }
  }

  function dialogHead() {
    const head = document.createElement('header');
    head.className = 'catalog-head';
    const eyebrow = document.createElement('p');
    eyebrow.className = 'eyebrow';
    eyebrow.textContent = 'WORKSPACE DETAILS';
    const close = document.createElement('button');
    close.type = 'button';
    close.className = 'icon-button catalog-close';
    close.dataset.closeCatalog = '';
    close.setAttribute('aria-label', 'Close dialog');
    close.textContent = '×';
    head.append(eyebrow, close);
    return head;
  }

  // The Employees page's registration block: the innermost element of the
  // page that holds both of its forms (or the one form's parent).
  function registrationBlock(content, forms) {
    const employeeForms = forms.filter((form) => form.id !== 'service-form');
    if (!employeeForms.length) return null;
    let block = employeeForms[0].parentElement;
    while (block && block !== content && !employeeForms.every((form) => block.contains(form))) {
      block = block.parentElement;
    }
    return block && block !== content && content.contains(block) ? block : null;
  }

  function createButtons(forms) {
    const row = document.createElement('div');
    row.className = 'catalog-actions';
    for (const form of forms) {
      const button = document.createElement('button');
      button.type = 'button';
      button.className = `button ${form.id === 'role-form' ? 'secondary' : 'primary'}`;
      button.dataset.openCatalog = form.id;
      const plus = document.createElement('span');
      plus.setAttribute('aria-hidden', 'true');
      plus.textContent = '+';
      const label = document.createElement('span');
      label.textContent = catalogFormLabels[form.id];
      button.append(plus, label);
      row.append(button);
    }
    return row;
  }

  // Moves the forms of the drawn page `content` into the dialog. `kept`, when
  // given, is the dialog's open form with changes the owner has not saved: it
  // stays open as it is, and only the other forms are new.
  function organizeCatalogForms(content, kept = null) {
    const forms = CATALOG_FORM_IDS.map((id) => content.querySelector(`#${id}`)).filter(Boolean);
    const keep = kept && forms.some((form) => form.id === kept.id) ? kept : null;
    if (catalogDialog.open && !keep) catalogDialog.close();
    if (!forms.length) return;
    const block = registrationBlock(content, forms);
    if (!keep) catalogDialog.replaceChildren(dialogHead());
    for (const form of forms) {
      if (keep?.id === form.id) {
        form.remove();
        continue;
      }
      prepareForm(form);
      const old = keep ? catalogDialog.querySelector(`#${form.id}`) : null;
      if (old) old.replaceWith(form);
      else catalogDialog.append(form);
    }
    block?.remove();
    const head = content.querySelector('.page-title');
    const buttons = createButtons(forms);
    if (head) head.after(buttons);
    else content.prepend(buttons);
  }

  // The field the owner types into first: the first editable text field.
  function firstTextField(form) {
    return form.querySelector('input:not([type]):not([readonly]), input[type="text"]:not([readonly])');
  }

  function openCatalogDialog(formId) {
    if (!workspaceReady) return null;
    const form = [...catalogDialog.querySelectorAll('form')].find((candidate) => candidate.id === formId);
    if (!form) return null;
    for (const other of catalogDialog.querySelectorAll('form')) other.hidden = other !== form;
    formOpened(form);
    form.reset();
    for (const name of RECORD_FIELDS) {
      const field = fieldOf(form, name);
      if (field) field.value = '';
    }
    const label = catalogFormLabels[formId];
    const heading = formHeading(form);
    if (heading) heading.textContent = label;
    const submit = submitButton(form);
    if (submit) submit.textContent = label;
    catalogFormError(form, '');
    if (formId === 'team-form') {
      const code = fieldOf(form, 'employeeCode');
      if (code) code.value = nextEmployeeCode(db.staff);
    }
    if (heading) catalogDialog.setAttribute('aria-labelledby', heading.id);
    if (formId === 'team-form') refreshEmployeePreview();
    else if (formId === 'service-form') refreshServicePricing(form, false, true);
    else refreshRolePreview();
    paintRoleColors(catalogDialog);
    if (!catalogDialog.open) catalogDialog.showModal();
    firstTextField(form)?.focus();
    return form;
  }

  // Every field named like a record key takes its value as text; the radio
  // groups and the file chooser are set otherwise.
  function copyRecord(form, record) {
    for (const field of form.elements) {
      if (!(field instanceof HTMLInputElement || field instanceof HTMLSelectElement) || !field.name) continue;
      if (field.type === 'radio' || field.type === 'file') continue;
      if (field.name === 'recordId') field.value = record.id ?? '';
      else if (Object.hasOwn(record, field.name)) field.value = String(record[field.name] ?? '');
    }
  }

  function catalogEdit(id) {
    if (!workspaceReady) return;
    const onServices = page === 'Services';
    const record = (onServices ? db.services : db.staff)?.find((candidate) => candidate.id === id);
    if (!record) return;
    const formId = onServices ? 'service-form' : 'team-form';
    const form = openCatalogDialog(formId);
    if (!form) return;
    copyRecord(form, record);
    if (onServices) {
      const mode = record.pricingMode === 'duration' ? 'duration' : 'fixed';
      const radio = form.querySelector(`input[name="pricingMode"][value="${mode}"]`);
      if (radio) radio.checked = true;
      restoreServiceFormRate(form, record);
    } else {
      refreshEmployeePreview();
    }
    const heading = formHeading(form);
    if (heading) heading.textContent = EDIT_HEADINGS[formId];
    const submit = submitButton(form);
    if (submit) submit.textContent = SAVE_CHANGES;
    const cancel = form.querySelector('[data-action="cancel-catalog"]');
    if (cancel) cancel.hidden = false;
    firstTextField(form)?.focus();
  }

  // --- Events ------------------------------------------------------------------

  document.addEventListener('click', (event) => {
    if (!(event.target instanceof Element)) return;
    const target = event.target;
    const opener = target.closest('[data-open-catalog]');
    if (opener) openCatalogDialog(opener.dataset.openCatalog);
    if (target.closest('[data-close-catalog]') && catalogDialog.open) catalogDialog.close();
    const edit = target.closest('[data-catalog-edit]');
    if (edit) catalogEdit(edit.dataset.catalogEdit);
  });

  // A new duration is priced from the rate; a new price or mode sets the rate.
  function onPricingInput(event) {
    const field = event.target;
    if (!(field instanceof HTMLInputElement) || field.form?.id !== 'service-form') return;
    if (field.name === 'duration') refreshServicePricing(field.form, true, false);
    else if (field.name === 'price' || field.name === 'pricingMode') refreshServicePricing(field.form, false, true);
  }
  document.addEventListener('input', onPricingInput);
  document.addEventListener('change', onPricingInput);

  document.addEventListener('submit', (event) => {
    const form = event.target;
    if (!(form instanceof HTMLFormElement) || form.id !== 'service-form') return;
    event.preventDefault();
    saveService(form);
  });

  // At sign-out: no form of the last workspace stays in the dialog.
  function resetCatalogDialog() {
    if (catalogDialog.open) catalogDialog.close();
    catalogDialog.replaceChildren();
  }

  return {
    services, organizeCatalogForms, openCatalogDialog, catalogFormError, catalogEdit, serviceFormRate,
    catalogFormSavedAs, catalogSaveBegins, catalogFormToKeep, resetCatalogDialog,
  };
})();
