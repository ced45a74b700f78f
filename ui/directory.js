'use strict';

// The directory of a loaded booking document made whole: every employee with
// a code of its own, the role list, the customer details of every client,
// and every appointment linked to a client record.

const { normalizeDirectory, nextEmployeeCode } = (() => {
  const CUSTOMER_DETAIL_FIELDS = ['phone', 'email', 'nic', 'gender', 'addressLine1', 'addressLine2', 'city', 'postalCode'];
  const STANDARD_ROLES = ['Owner', 'Manager', 'Employee'];
  const EMPLOYEE_CODE = /^EMP-(\d+)$/;

  const text = (value) => (typeof value === 'string' ? value : '');
  const sameText = (a, b) => text(a).toLowerCase() === text(b).toLowerCase();

  // Codes are counted with BigInt: a stored code may carry more digits than
  // a double holds exactly, and rounding would hand out a used code.
  function codeNumber(code) {
    const match = EMPLOYEE_CODE.exec(text(code));
    return match ? BigInt(match[1]) : null;
  }

  function nextEmployeeCode(staff) {
    const used = new Set(staff.map((employee) => text(employee.employeeCode)));
    let highest = 0n;
    for (const code of used) {
      const number = codeNumber(code);
      if (number !== null && number > highest) highest = number;
    }
    const codeOf = (number) => `EMP-${number.toString().padStart(4, '0')}`;
    let number = highest + 1n;
    while (used.has(codeOf(number))) number += 1n;
    return codeOf(number);
  }

  function assignEmployeeCodes(staff) {
    const assigned = new Set();
    for (const employee of staff) {
      const code = text(employee.employeeCode);
      if (!code || assigned.has(code)) employee.employeeCode = nextEmployeeCode(staff);
      assigned.add(employee.employeeCode);
    }
  }

  function roleList(data) {
    const names = [...(Array.isArray(data.roles) ? data.roles : []),
      ...data.staff.map((employee) => employee.role), ...STANDARD_ROLES];
    return [...new Set(names.map((name) => text(name).trim()).filter(Boolean))];
  }

  // The eight detail fields of a client, an appointment or a waiting entry,
  // trimmed; an older record kept its phone or e-mail only in `contact`.
  function customerDetails(record) {
    const details = {};
    for (const field of CUSTOMER_DETAIL_FIELDS) details[field] = text(record[field]).trim();
    details.gender = text(record.gender);
    const contact = text(record.contact).trim();
    if (!details.phone && !contact.includes('@')) details.phone = contact;
    if (!details.email && contact.includes('@')) details.email = contact;
    return details;
  }

  function completeClient(client) {
    Object.assign(client, customerDetails(client));
    if (!client.passCode && client.cardCode) client.passCode = client.cardCode;
    client.regular ??= Boolean(client.passCode);
  }

  function clientOf(appointment, clients) {
    const named = clients.filter((client) => sameText(client.name, appointment.client));
    const sameContact = named.find((client) => sameText(client.contact, appointment.contact));
    if (sameContact) return sameContact;
    if (named.length === 1 && (!appointment.contact || !named[0].contact)) return named[0];
    return null;
  }

  function linkAppointments(data) {
    const clientIds = new Set(data.clients.map((client) => client.id));
    for (const appointment of data.appointments) {
      if (appointment.clientId != null && clientIds.has(appointment.clientId)) continue;
      let client = clientOf(appointment, data.clients);
      if (!client) {
        client = {
          id: uid(), name: appointment.client, contact: appointment.contact,
          ...customerDetails(appointment), regular: false,
        };
        data.clients.push(client);
        clientIds.add(client.id);
      }
      appointment.clientId = client.id;
    }
  }

  // The store answers every optional field it keeps, as null when unset, and
  // an appointment's notes as "" when empty. Absent and null mean the same,
  // and notes are absent when empty, so dropping them loses nothing; it keeps
  // the document that the next save sends as small as the one stored, which
  // matters near the store's size limit.
  function dropUnsetFields(data) {
    for (const collection of ['staff', 'services', 'clients', 'appointments', 'waitlist']) {
      for (const record of data[collection] ?? []) {
        for (const [key, value] of Object.entries(record)) {
          if (value === null) delete record[key];
        }
      }
    }
    for (const appointment of data.appointments) {
      if (appointment.notes === '') delete appointment.notes;
    }
  }

  function normalizeDirectory(data) {
    dropUnsetFields(data);
    assignEmployeeCodes(data.staff);
    data.roles = roleList(data);
    data.waitlist ??= [];
    data.roleColors ??= {};
    data.clients.forEach(completeClient);
    linkAppointments(data);
  }

  return { normalizeDirectory, nextEmployeeCode };
})();

// The Employees page: the team with codes, roles and photos, the role colours
// that mark everyone in one position, and the employee and role forms that the
// catalogue dialog shows.

let employeeNameFilter = '';
let employeeRoleFilter = '';

const {
  team, safeRoleColor, roleColor, paintRoleColors, validEmployeePhoto, employeeAvatar, refreshEmployeePreview,
  refreshRolePreview, resetEmployeeFilters,
} = (() => {
  const rolePalette = ['#538bc6', '#7775c8', '#b777a5', '#c68b53', '#6283a5', '#5c91a3'];
  function resetEmployeeFilters() {
    employeeNameFilter = '';
    employeeRoleFilter = '';
  }

  const DEFAULT_ROLE_COLOR = rolePalette[0];
  const HEX_COLOR = /^#[0-9a-f]{6}$/i;
  const EMPLOYEE_PHOTO = /^data:image\/(?:jpeg|png|webp);base64,[A-Za-z0-9+/=]+$/;
  const PHOTO_TYPES = new Set(['image/jpeg', 'image/png', 'image/webp']);
  const PHOTO_MAX_BYTES = 5 * 1024 * 1024;
  const PHOTO_SIDE = 192;
  const PHOTO_QUALITY = 0.82;
  const PHOTO_REFUSED = 'Choose a JPG, PNG or WebP image smaller than 5 MB.';
  const PHOTO_UNREADABLE = 'This image could not be opened. Try another photo.';
  const UNKNOWN_ROLE = 'Choose an existing role. Add new roles from Team roles first.';
  const SAVE_FAILED = 'Unable to save. Please try again.';
  const SAVE_CHANGES = 'Save changes';

  // --- Role colours and avatars ----------------------------------------------

  function safeRoleColor(text) {
    return typeof text === 'string' && HEX_COLOR.test(text) ? text : DEFAULT_ROLE_COLOR;
  }

  // A role without a colour of its own always gets the same palette colour:
  // a 32-bit rolling hash of its name picks it.
  function paletteColor(name) {
    let hash = 0;
    for (const character of String(name ?? '')) {
      hash = (Math.imul(hash, 31) + character.charCodeAt(0)) >>> 0;
    }
    return rolePalette[hash % rolePalette.length];
  }

  function roleColor(role) {
    const colors = db?.roleColors;
    const own = colors && typeof role === 'string' && Object.hasOwn(colors, role) ? colors[role] : undefined;
    return safeRoleColor(own ?? paletteColor(role));
  }

  function roleBadge(role) {
    return html`<span class="role-badge" data-role-style="${roleColor(role)}" translate="no"><span class="role-dot" aria-hidden="true"></span>${role}</span>`;
  }

  // Colours reach the page through the style object, which the page's policy
  // allows where it refuses style attributes in markup.
  function paintRoleColors(root) {
    if (!root?.querySelectorAll) return;
    const under = (selector) => [...(root.matches?.(selector) ? [root] : []), ...root.querySelectorAll(selector)];
    for (const element of under('[data-role-style]')) {
      element.style.setProperty('--role-color', safeRoleColor(element.dataset.roleStyle));
    }
    for (const element of under('[data-role-color]')) {
      element.style.backgroundColor = safeRoleColor(element.dataset.roleColor);
    }
  }

  function validEmployeePhoto(value) {
    return typeof value === 'string' && EMPLOYEE_PHOTO.test(value);
  }

  function employeeAvatar(employee) {
    const name = String(employee?.name ?? '');
    const face = validEmployeePhoto(employee?.photo)
      ? html`<img src="${employee.photo}" alt="${name}">` : initials(name);
    return html`<span class="employee-avatar" data-role-style="${roleColor(employee?.role)}" translate="no">${face}</span>`;
  }

  // --- The page ----------------------------------------------------------------

  function documentRoles() {
    if (Array.isArray(db.roles)) return db.roles;
    return [...new Set(db.staff.map((employee) => employee.role).filter(Boolean))];
  }

  // The row the owner is on (or whose edit form they opened from it) stays
  // listed while they are on it, whatever its new name or role.
  function shownEmployees() {
    const needle = employeeNameFilter.trim().toLowerCase();
    const ownersRow = ownerRecordKey();
    return db.staff.filter((employee) => `employee:${employee.id}` === ownersRow
      || (`${employee.name ?? ''} ${employee.employeeCode ?? ''}`.toLowerCase().includes(needle)
        && (!employeeRoleFilter || employee.role === employeeRoleFilter)));
  }

  function roleOptions(roles, selected) {
    return roles.map((role) =>
      html`<option value="${role}" translate="no"${role === selected ? ' selected' : ''}>${role}</option>`);
  }

  function filterPanel(roles, shown, total) {
    // A filter kept from before a rename still shows as the chosen option.
    const choices = employeeRoleFilter && !roles.includes(employeeRoleFilter) ? [...roles, employeeRoleFilter] : roles;
    return html`<section class="panel team-filters">
        <div class="team-filter-row">
          <label class="team-filter-field">Employee name or ID<input id="employee-name-filter" type="search" value="${employeeNameFilter}" placeholder="Search employees…" autocomplete="off"></label>
          <label class="team-filter-field">Position / role<select id="employee-role-filter"><option value="">All roles</option>${roleOptions(choices, employeeRoleFilter)}</select></label>
          <button type="button" class="text-button team-clear" data-action="clear-employees">Clear filters</button>
        </div>
        <p class="team-count" role="status">${shown} of ${total} employees</p>
      </section>`;
  }

  function employeeRow(employee) {
    const id = employee.id;
    return html`<tr data-key="employee:${id}">
        <td class="employee-code">${employee.employeeCode || employee.id}</td>
        <td><div class="employee-name">${employeeAvatar(employee)}<strong>${employee.name}</strong></div></td>
        <td>${employee.role ? roleBadge(employee.role) : html`<span class="team-no-role">—</span>`}</td>
        <td><div class="employee-actions"><button type="button" class="text-button" data-catalog-edit="${id}">Edit details ↗</button><button type="button" class="text-button" data-employee-availability="${id}">Availability</button></div></td>
      </tr>`;
  }

  function employeeTable(list) {
    const body = list.length ? list.map(employeeRow)
      : html`<tr><td colspan="4" class="team-empty">No employees match these filters.</td></tr>`;
    return html`<section class="panel team-list">
        <div class="directory-table team-table-wrap"><table class="team-table" id="team-table">
          <thead><tr><th scope="col">Employee ID</th><th scope="col">Name</th><th scope="col">Position / role</th><th scope="col">Actions</th></tr></thead>
          <tbody>${body}</tbody>
        </table></div>
      </section>`;
  }

  function rolePanel(roles) {
    const counts = new Map();
    for (const employee of db.staff) counts.set(employee.role, (counts.get(employee.role) ?? 0) + 1);
    const cards = roles.map((role) =>
      html`<button type="button" class="card role-card" data-key="role:${role}" data-edit-role="${role}" data-role-style="${roleColor(role)}">${roleBadge(role)}<span class="role-card-count">${counts.get(role) ?? 0} employees · Edit role ↗</span></button>`);
    return html`<section class="panel team-roles" aria-labelledby="team-roles-title">
        <div class="team-roles-head">
          <h2 id="team-roles-title">Team roles</h2>
          <p>Colors shared by everyone in the same position.</p>
        </div>
        <div class="role-cards">${cards}</div>
      </section>`;
  }

  function employeeForm(roles) {
    return html`<form id="team-form" class="catalog-form team-form" novalidate>
        <input type="hidden" name="recordId">
        <h2>Register employee</h2>
        <div class="team-form-fields">
          <label class="catalog-field">Employee ID<input name="employeeCode" type="text" value="${nextEmployeeCode(db.staff)}" readonly></label>
          <label class="catalog-field">Name<input name="name" type="text" maxlength="100" autocomplete="off" required></label>
          <label class="catalog-field">Position / role<select name="role" class="role-select" required>${roleOptions(roles, '')}</select></label>
        </div>
        <div class="photo-editor">
          <span class="photo-preview" data-employee-preview>＋</span>
          <div class="photo-controls">
            <div class="photo-buttons">
              <button type="button" class="button secondary" data-choose-photo>Choose employee photo</button>
              <button type="button" class="text-button" data-remove-photo>Remove photo</button>
            </div>
            <input class="photo-file" type="file" accept="image/png,image/jpeg,image/webp" hidden>
            <input type="hidden" name="photo">
            <p class="photo-note">Optional · JPG, PNG or WebP, up to 5 MB. You can add it later.</p>
          </div>
        </div>
        <p class="catalog-form-note">Your employee ID is created automatically. Role colors keep your team easy to recognize.</p>
        <div class="catalog-form-actions">
          <button type="button" class="button secondary" data-action="cancel-catalog" hidden>Cancel</button>
          <button type="submit" class="button primary">Register employee</button>
        </div>
      </form>`;
  }

  function roleForm() {
    const swatches = rolePalette.map((color) =>
      html`<button type="button" class="role-swatch" data-role-color="${color}" aria-label="Use ${color}"></button>`);
    return html`<form id="role-form" class="catalog-form role-form" novalidate>
        <input type="hidden" name="originalRole">
        <h2>Add role</h2>
        <p class="catalog-form-note">Give each position its own identity. Employees inherit their role’s color.</p>
        <p class="role-preview" data-role-preview data-role-style="${DEFAULT_ROLE_COLOR}" translate="no">✦ New role</p>
        <label class="catalog-field">Role name<input name="role" type="text" maxlength="100" placeholder="e.g. Receptionist" autocomplete="off" required></label>
        <div class="role-color-row">
          <label class="catalog-field role-color-field">Role color<input name="color" type="color" value="${DEFAULT_ROLE_COLOR}"></label>
          <div class="role-swatches">${swatches}</div>
        </div>
        <div class="catalog-form-actions">
          <button type="submit" class="button primary">Save role</button>
        </div>
      </form>`;
  }

  function team() {
    const roles = documentRoles();
    const list = shownEmployees();
    return html`${title('Employees', 'Register employees, manage roles, and assign each booking to the right person.')}
      ${filterPanel(roles, list.length, db.staff.length)}
      ${employeeTable(list)}
      ${rolePanel(roles)}
      <section class="team-registration">${employeeForm(roles)}${roleForm()}</section>`;
  }

  // --- Previews ------------------------------------------------------------------

  function refreshEmployeePreview() {
    const form = document.getElementById('team-form');
    if (!form) return;
    const { name, role, photo } = form.elements;
    const preview = form.querySelector('[data-employee-preview]');
    putMarkup(preview, employeeAvatar({ name: name.value.trim() || 'New employee', role: role.value, photo: photo.value }));
    paintRoleColors(preview);
    role.style.setProperty('--role-color', roleColor(role.value));
    for (const option of role.options) option.style.color = roleColor(option.value);
  }

  function refreshRolePreview() {
    const form = document.getElementById('role-form');
    if (!form) return;
    const preview = form.querySelector('[data-role-preview]');
    preview.textContent = `✦ ${form.elements.role.value.trim() || 'New role'}`;
    preview.dataset.roleStyle = safeRoleColor(form.elements.color.value);
    paintRoleColors(preview);
  }

  // --- Photos --------------------------------------------------------------------

  // The largest centred square of the image, scaled to the stored size.
  async function croppedPhoto(file) {
    const image = await createImageBitmap(file);
    try {
      const side = Math.min(image.width, image.height);
      const canvas = document.createElement('canvas');
      canvas.width = PHOTO_SIDE;
      canvas.height = PHOTO_SIDE;
      const context = canvas.getContext('2d');
      context.imageSmoothingQuality = 'high';
      context.drawImage(image, (image.width - side) / 2, (image.height - side) / 2, side, side,
        0, 0, PHOTO_SIDE, PHOTO_SIDE);
      return canvas.toDataURL('image/jpeg', PHOTO_QUALITY);
    } finally {
      image.close();
    }
  }

  // While a photo is read, its button (and the file chooser behind it) and the
  // submit button are busy: another choice, or a save without it, waits (the
  // form's submit asks too).
  async function choosePhoto(input) {
    const form = input.form ?? input.closest('form');
    const file = input.files?.[0];
    if (!form || !file) return;
    if (!PHOTO_TYPES.has(file.type) || file.size > PHOTO_MAX_BYTES) {
      catalogFormError(form, PHOTO_REFUSED);
      input.value = '';
      return;
    }
    const work = beginWork(form.querySelector('[data-choose-photo]'),
      { task: input, also: [input, form.querySelector('[type="submit"]')] });
    if (!work) {
      input.value = '';
      return;
    }
    const session = workspaceSession;
    // A sign-out or a new render meanwhile leaves this one behind.
    const current = () => session === workspaceSession && form.isConnected;
    try {
      const photo = await croppedPhoto(file);
      if (!current()) return;
      form.elements.photo.value = photo;
      refreshEmployeePreview();
      catalogFormError(form, '');
    } catch {
      if (current()) catalogFormError(form, PHOTO_UNREADABLE);
    } finally {
      work.end();
      input.value = '';
    }
  }

  // --- Saving --------------------------------------------------------------------

  // Once the core has taken the change, and before the page is drawn again,
  // `stored` runs, and the form becomes the edit form of the record stored
  // (`savedAs`: its key field and key) only while it is the opening the save
  // began from: a form closed and opened again meanwhile is a new one.
  async function saveChange(form, copy, message, { savedAs, stored }) {
    const saving = catalogSaveBegins(form);
    const saved = await persist(copy).finally(saving.end);
    if (!saved) {
      if (saving.sameForm()) catalogFormError(form, SAVE_FAILED);
      return;
    }
    stored?.();
    if (saving.sameForm()) {
      catalogFormSavedAs(form, ...savedAs);
      formSaved(form);
    } else {
      refreshEmployeeCode(form);
    }
    render();
    toast(message, 'success');
  }

  // A new employee's form shows the code the next registration gets.
  function refreshEmployeeCode(form) {
    const { recordId, employeeCode } = form.elements;
    if (recordId && employeeCode && !recordId.value) employeeCode.value = nextEmployeeCode(db.staff);
  }

  function saveEmployee(form) {
    const { recordId, name: nameField, role: roleField, photo: photoField } = form.elements;
    const name = nameField.value.trim();
    const role = roleField.value;
    if (!documentRoles().includes(role)) return catalogFormError(form, UNKNOWN_ROLE);
    if (!name) return catalogFormError(form, 'Please enter a name and role.');
    const copy = structuredClone(db);
    const existing = recordId.value ? copy.staff.find((employee) => employee.id === recordId.value) : undefined;
    const employee = existing ?? { id: uid(), employeeCode: nextEmployeeCode(copy.staff) };
    employee.name = name;
    employee.role = role;
    if (photoField.value) employee.photo = photoField.value;
    else delete employee.photo;
    if (!existing) copy.staff.push(employee);
    copy.roles = [...documentRoles()];
    return saveChange(form, copy, existing ? 'Employee updated' : 'Employee registered',
      { savedAs: ['recordId', employee.id] });
  }

  // Renaming a role carries its employees along; adding one relabels nobody,
  // not even employees whose role is empty.
  function saveRole(form) {
    const name = form.elements.role.value.trim();
    const original = form.elements.originalRole.value;
    if (!name) return catalogFormError(form, 'Please enter a role.');
    const roles = documentRoles();
    const lower = name.toLowerCase();
    if (roles.some((role) => role !== original && role.toLowerCase() === lower)) {
      return catalogFormError(form, 'This role already exists.');
    }
    const copy = structuredClone(db);
    copy.roles = [...roles];
    const index = original ? copy.roles.indexOf(original) : -1;
    if (index >= 0) copy.roles[index] = name;
    else copy.roles.push(name);
    copy.roleColors = { ...copy.roleColors };
    if (original) {
      for (const employee of copy.staff) if (employee.role === original) employee.role = name;
      delete copy.roleColors[original];
    }
    copy.roleColors[name] = safeRoleColor(form.elements.color.value);
    // The list filtered on the old name follows the rename once it is stored.
    const stored = () => {
      if (original && employeeRoleFilter === original) employeeRoleFilter = name;
    };
    return saveChange(form, copy, original ? 'Role updated' : 'Role added', { savedAs: ['originalRole', name], stored });
  }

  function editRole(role) {
    openCatalogDialog('role-form');
    const form = document.getElementById('role-form');
    if (!form || form.hidden || !catalogDialog.open) return;
    form.elements.role.value = role;
    form.elements.originalRole.value = role;
    form.elements.color.value = roleColor(role);
    form.querySelector('h2').textContent = 'Edit role';
    form.querySelector('[type="submit"]').textContent = SAVE_CHANGES;
    refreshRolePreview();
  }

  // --- Events --------------------------------------------------------------------

  // The page is drawn again on every keystroke of the search.
  function filterByName(field) {
    employeeNameFilter = field.value;
    render();
  }

  function filterByRole(select) {
    employeeRoleFilter = select.value;
    render();
  }

  document.addEventListener('input', (event) => {
    const field = event.target;
    if (!(field instanceof Element)) return;
    if (field.id === 'employee-name-filter') filterByName(field);
    else if (field.closest('#team-form')) refreshEmployeePreview();
    else if (field.closest('#role-form')) refreshRolePreview();
  });

  document.addEventListener('change', (event) => {
    const field = event.target;
    if (!(field instanceof Element)) return;
    if (field.id === 'employee-role-filter') filterByRole(field);
    else if (field.matches('#team-form .photo-file')) choosePhoto(field);
    else if (field.matches('#team-form .role-select')) refreshEmployeePreview();
  });

  document.addEventListener('click', (event) => {
    if (!(event.target instanceof Element)) return;
    const target = event.target;
    const roleCard = target.closest('[data-edit-role]');
    if (roleCard) editRole(roleCard.dataset.editRole);
    const swatch = target.closest('#role-form [data-role-color]');
    if (swatch) {
      swatch.form.elements.color.value = safeRoleColor(swatch.dataset.roleColor);
      valueChosen(swatch.form.elements.color);
      refreshRolePreview();
    }
    if (target.closest('#team-form [data-choose-photo]')) document.querySelector('#team-form .photo-file')?.click();
    if (target.closest('#team-form [data-remove-photo]')) {
      const { photo } = document.getElementById('team-form').elements;
      photo.value = '';
      valueChosen(photo);
      refreshEmployeePreview();
    }
    if (target.closest('[data-action="clear-employees"]')) {
      employeeNameFilter = '';
      employeeRoleFilter = '';
      render();
    }
  });

  document.addEventListener('submit', (event) => {
    const form = event.target;
    if (!(form instanceof HTMLFormElement) || (form.id !== 'team-form' && form.id !== 'role-form')) return;
    event.preventDefault();
    if (!workspaceReady || isWorking(form) || isWorking(form.querySelector('.photo-file'))) return;
    if (form.id === 'team-form') saveEmployee(form);
    else saveRole(form);
  });

  return {
    team, safeRoleColor, roleColor, paintRoleColors, validEmployeePhoto, employeeAvatar, refreshEmployeePreview,
    refreshRolePreview, resetEmployeeFilters,
  };
})();
