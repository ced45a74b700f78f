'use strict';

// The interface languages: the English texts of the page are the keys, and
// after every change of the page a walk puts each known text, placeholder,
// accessible label and tooltip into the chosen language. What users entered
// is never touched. Also the layout direction and the Language panel.

const interfaceLanguages = {
  en: 'English', es: 'Español', fr: 'Français', de: 'Deutsch', pt: 'Português', ar: 'العربية', hi: 'हिन्दी',
  zh: '简体中文', ...additionalLanguageNames,
};

// One line per key: the English text, then es, fr, de, pt, ar, hi and zh.
// An empty or missing cell leaves the key in English.
const languageRows = [
  'Overview|Resumen|Vue d’ensemble|Übersicht|Visão geral|نظرة عامة|अवलोकन|概览',
  'Appointments|Citas|Rendez-vous|Termine|Agendamentos|المواعيد|अपॉइंटमेंट|预约',
  'Calendar|Calendario|Calendrier|Kalender|Calendário|التقويم|कैलेंडर|日历',
  'Clients|Clientes|Clients|Kunden|Clientes|العملاء|ग्राहक|客户',
  'Services|Servicios|Prestations|Leistungen|Serviços|الخدمات|सेवाएँ|服务',
  'Team|Equipo|Équipe|Team|Equipe|الفريق|टीम|团队',
  'Settings|Configuración|Paramètres|Einstellungen|Configurações|الإعدادات|सेटिंग्स|设置',
  'Workspace|Espacio de trabajo|Espace de travail|Arbeitsbereich|Espaço de trabalho|مساحة العمل|वर्कस्पेस|工作区',
  'WORKSPACE|ESPACIO DE TRABAJO|ESPACE DE TRAVAIL|ARBEITSBEREICH|ESPAÇO DE TRABALHO|مساحة العمل|वर्कस्पेस|工作区',
  'Notifications|Notificaciones|Notifications|Benachrichtigungen|Notificações|الإشعارات|सूचनाएँ|通知',
  'Workspace settings|Configuración del espacio de trabajo|Paramètres de l’espace de travail|Einstellungen des Arbeitsbereichs|Configurações do espaço de trabalho|إعدادات مساحة العمل|वर्कस्पेस सेटिंग्स|工作区设置',
  'Client directory|Directorio de clientes|Fichier clients|Kundenverzeichnis|Cadastro de clientes|دليل العملاء|ग्राहक निर्देशिका|客户名录',
  'Service catalog|Catálogo de servicios|Catalogue des prestations|Leistungskatalog|Catálogo de serviços|قائمة الخدمات|सेवा सूची|服务项目',
  'Your team|Tu equipo|Votre équipe|Ihr Team|Sua equipe|فريقك|आपकी टीम|我的团队',
  'New appointment|Nueva cita|Nouveau rendez-vous|Neuer Termin|Novo agendamento|موعد جديد|नया अपॉइंटमेंट|新建预约',
  'New booking|Nueva reserva|Nouvelle réservation|Neue Buchung|Nova reserva|حجز جديد|नई बुकिंग|新预约',
  'Edit appointment|Editar cita|Modifier le rendez-vous|Termin bearbeiten|Editar agendamento|تعديل الموعد|अपॉइंटमेंट संपादित करें|编辑预约',
  'Appointment details|Detalles de la cita|Détails du rendez-vous|Termindetails|Detalhes do agendamento|تفاصيل الموعد|अपॉइंटमेंट का विवरण|预约详情',
  'Client name|Nombre del cliente|Nom du client|Kundenname|Nome do cliente|اسم العميل|ग्राहक का नाम|客户姓名',
  'Phone / email|Teléfono / correo electrónico|Téléphone / e-mail|Telefon / E-Mail|Telefone / e-mail|الهاتف / البريد الإلكتروني|फ़ोन / ईमेल|电话/邮箱',
  'Service|Servicio|Prestation|Leistung|Serviço|الخدمة|सेवा|服务',
  'Team member|Miembro del equipo|Membre de l’équipe|Teammitglied|Membro da equipe|عضو الفريق|टीम सदस्य|团队成员',
  'Date|Fecha|Date|Datum|Data|التاريخ|तारीख|日期',
  'Time|Hora|Heure|Uhrzeit|Horário|الوقت|समय|时间',
  'Duration (minutes)|Duración (minutos)|Durée (minutes)|Dauer (Minuten)|Duração (minutos)|المدة (بالدقائق)|अवधि (मिनट)|时长（分钟）',
  'Service price|Precio del servicio|Prix de la prestation|Preis der Leistung|Preço do serviço|سعر الخدمة|सेवा का मूल्य|服务价格',
  'Deposit received|Anticipo recibido|Acompte reçu|Anzahlung erhalten|Sinal recebido|العربون المستلم|प्राप्त अग्रिम राशि|已收定金',
  'Status|Estado|Statut|Status|Status|الحالة|स्थिति|状态',
  'Notes|Notas|Notes|Notizen|Observações|ملاحظات|नोट्स|备注',
  'Confirmed|Confirmada|Confirmé|Bestätigt|Confirmado|مؤكد|पुष्टि हो गई|已确认',
  'Pending|Pendiente|En attente|Ausstehend|Pendente|بانتظار التأكيد|लंबित|待确认',
  'Completed|Completada|Terminé|Abgeschlossen|Concluído|مكتمل|पूर्ण|已完成',
  'Cancelled|Cancelada|Annulé|Storniert|Cancelado|ملغى|रद्द|已取消',
  'No-show|No asistió|Absent|Nicht erschienen|Não compareceu|لم يحضر|अनुपस्थित|未到场',
  'All statuses|Todos los estados|Tous les statuts|Alle Status|Todos os status|جميع الحالات|सभी स्थितियाँ|全部状态',
  'Scheduled|Programada|Planifié|Geplant|Agendado|مجدول|निर्धारित|已安排',
  'Cancel|Cancelar|Annuler|Abbrechen|Cancelar|إلغاء|रद्द करें|取消',
  'Close|Cerrar|Fermer|Schließen|Fechar|إغلاق|बंद करें|关闭',
  'Save appointment ↗|Guardar cita ↗|Enregistrer le rendez-vous ↗|Termin speichern ↗|Salvar agendamento ↗|حفظ الموعد ↗|अपॉइंटमेंट सहेजें ↗|保存预约 ↗',
  '＋ New appointment|＋ Nueva cita|＋ Nouveau rendez-vous|＋ Neuer Termin|＋ Novo agendamento|＋ موعد جديد|＋ नया अपॉइंटमेंट|＋ 新建预约',
  'Book appointment ↗|Reservar cita ↗|Prendre rendez-vous ↗|Termin buchen ↗|Agendar horário ↗|حجز موعد ↗|अपॉइंटमेंट बुक करें ↗|安排预约 ↗',
  'View all ↗|Ver todo ↗|Tout afficher ↗|Alle anzeigen ↗|Ver tudo ↗|عرض الكل ↗|सभी देखें ↗|查看全部 ↗',
  'Today’s appointments|Citas de hoy|Rendez-vous du jour|Heutige Termine|Agendamentos de hoje|مواعيد اليوم|आज के अपॉइंटमेंट|今日预约',
  'Booking activity|Actividad de reservas|Activité des réservations|Buchungsaktivität|Atividade de reservas|نشاط الحجوزات|बुकिंग गतिविधि|预约动态',
  'This week|Esta semana|Cette semaine|Diese Woche|Esta semana|هذا الأسبوع|इस सप्ताह|本周',
  'Last week|Semana pasada|Semaine dernière|Letzte Woche|Semana passada|الأسبوع الماضي|पिछले सप्ताह|上周',
  'Shop profile|Perfil del negocio|Profil de l’établissement|Geschäftsprofil|Perfil do estabelecimento|الملف التعريفي للمنشأة|दुकान की प्रोफ़ाइल|店铺资料',
  'Shop name|Nombre del negocio|Nom de l’établissement|Geschäftsname|Nome do estabelecimento|اسم المنشأة|दुकान का नाम|店铺名称',
  'Business type|Tipo de negocio|Type d’activité|Branche|Tipo de negócio|نوع النشاط|व्यवसाय का प्रकार|行业类型',
  'Contact email|Correo de contacto|E-mail de contact|Kontakt-E-Mail|E-mail de contato|البريد الإلكتروني للتواصل|संपर्क ईमेल|联系邮箱',
  'Phone number|Número de teléfono|Numéro de téléphone|Telefonnummer|Número de telefone|رقم الهاتف|फ़ोन नंबर|电话号码',
  'Shop address|Dirección del negocio|Adresse de l’établissement|Geschäftsadresse|Endereço do estabelecimento|عنوان المنشأة|दुकान का पता|店铺地址',
  'Website|Sitio web|Site web|Website|Site|الموقع الإلكتروني|वेबसाइट|网站',
  'Currency|Moneda|Devise|Währung|Moeda|العملة|मुद्रा|货币',
  'Opening hours|Horario de atención|Horaires d’ouverture|Öffnungszeiten|Horário de funcionamento|ساعات العمل|खुलने का समय|营业时间',
  'Closed|Cerrado|Fermé|Geschlossen|Fechado|مغلق|बंद|休息',
  'Sunday|Domingo|Dimanche|Sonntag|Domingo|الأحد|रविवार|星期日',
  'Monday|Lunes|Lundi|Montag|Segunda-feira|الاثنين|सोमवार|星期一',
  'Tuesday|Martes|Mardi|Dienstag|Terça-feira|الثلاثاء|मंगलवार|星期二',
  'Wednesday|Miércoles|Mercredi|Mittwoch|Quarta-feira|الأربعاء|बुधवार|星期三',
  'Thursday|Jueves|Jeudi|Donnerstag|Quinta-feira|الخميس|गुरुवार|星期四',
  'Friday|Viernes|Vendredi|Freitag|Sexta-feira|الجمعة|शुक्रवार|星期五',
  'Saturday|Sábado|Samedi|Samstag|Sábado|السبت|शनिवार|星期六',
  'Booking preferences|Preferencias de reserva|Préférences de réservation|Buchungseinstellungen|Preferências de reserva|تفضيلات الحجز|बुकिंग प्राथमिकताएँ|预约偏好',
  'Save shop settings ↗|Guardar configuración del negocio ↗|Enregistrer les paramètres de l’établissement ↗|Geschäftseinstellungen speichern ↗|Salvar configurações do estabelecimento ↗|حفظ إعدادات المنشأة ↗|दुकान की सेटिंग्स सहेजें ↗|保存店铺设置 ↗',
  'APPEARANCE|APARIENCIA|APPARENCE|DARSTELLUNG|APARÊNCIA|المظهر|रूप-रंग|外观',
  'Find your focus|Elige tu estilo|Trouvez votre ambiance|Ganz nach Ihrem Geschmack|Encontre seu estilo|اختر ما يريح عينيك|अपनी पसंद का रूप चुनें|选择适合您的界面',
  'Text size & shortcuts|Tamaño del texto y atajos|Taille du texte et raccourcis|Textgröße und Tastenkürzel|Tamanho do texto e atalhos|حجم النص والاختصارات|टेक्स्ट का आकार और शॉर्टकट|文字大小与快捷键',
  'Reset|Restablecer|Réinitialiser|Zurücksetzen|Redefinir|إعادة تعيين|रीसेट करें|重置',
  'Enable keyboard shortcuts|Activar atajos de teclado|Activer les raccourcis clavier|Tastenkürzel aktivieren|Ativar atalhos de teclado|تفعيل اختصارات لوحة المفاتيح|कीबोर्ड शॉर्टकट चालू करें|启用键盘快捷键',
  'New password|Nueva contraseña|Nouveau mot de passe|Neues Passwort|Nova senha|كلمة المرور الجديدة|नया पासवर्ड|新密码',
  'Current password|Contraseña actual|Mot de passe actuel|Aktuelles Passwort|Senha atual|كلمة المرور الحالية|मौजूदा पासवर्ड|当前密码',
  'Confirm new password|Confirmar nueva contraseña|Confirmer le nouveau mot de passe|Neues Passwort bestätigen|Confirmar nova senha|تأكيد كلمة المرور الجديدة|नए पासवर्ड की पुष्टि करें|确认新密码',
  'Update password|Actualizar contraseña|Mettre à jour le mot de passe|Passwort ändern|Atualizar senha|تحديث كلمة المرور|पासवर्ड अपडेट करें|更新密码',
  'Account & security|Cuenta y seguridad|Compte et sécurité|Konto und Sicherheit|Conta e segurança|الحساب والأمان|खाता और सुरक्षा|账户与安全',
  'Sign in|Iniciar sesión|Se connecter|Anmelden|Entrar|تسجيل الدخول|साइन इन करें|登录',
  'Sign up|Registrarse|S’inscrire|Registrieren|Criar conta|إنشاء حساب|साइन अप करें|注册',
  'Sign out ↗|Cerrar sesión ↗|Se déconnecter ↗|Abmelden ↗|Sair ↗|تسجيل الخروج ↗|साइन आउट करें ↗|退出登录 ↗',
  'Welcome back.|Te damos la bienvenida de nuevo.|Bon retour parmi nous.|Willkommen zurück.|Que bom ver você de novo.|مرحبًا بعودتك.|आपका फिर से स्वागत है।|欢迎回来。',
  'Create your workspace|Crea tu espacio de trabajo|Créez votre espace de travail|Erstellen Sie Ihren Arbeitsbereich|Crie seu espaço de trabalho|أنشئ مساحة عملك|अपना वर्कस्पेस बनाएँ|创建您的工作区',
  'Email address|Correo electrónico|Adresse e-mail|E-Mail-Adresse|Endereço de e-mail|البريد الإلكتروني|ईमेल पता|邮箱地址',
  'Password|Contraseña|Mot de passe|Passwort|Senha|كلمة المرور|पासवर्ड|密码',
  'Confirm password|Confirmar contraseña|Confirmer le mot de passe|Passwort bestätigen|Confirmar senha|تأكيد كلمة المرور|पासवर्ड की पुष्टि करें|确认密码',
  'Your full name|Tu nombre completo|Votre nom complet|Ihr vollständiger Name|Seu nome completo|اسمك الكامل|आपका पूरा नाम|您的姓名',
  'Business name|Nombre del negocio|Nom de l’établissement|Geschäftsname|Nome do estabelecimento|اسم المنشأة|व्यवसाय का नाम|商家名称',
  'Business phone (optional)|Teléfono del negocio (opcional)|Téléphone de l’établissement (facultatif)|Geschäftliche Telefonnummer (optional)|Telefone do estabelecimento (opcional)|هاتف المنشأة (اختياري)|व्यवसाय का फ़ोन (वैकल्पिक)|商家电话（选填）',
  'Sign in to workspace|Acceder al espacio de trabajo|Accéder à l’espace de travail|Im Arbeitsbereich anmelden|Entrar no espaço de trabalho|الدخول إلى مساحة العمل|वर्कस्पेस में साइन इन करें|登录工作区',
  'Create business account|Crear cuenta de negocio|Créer un compte professionnel|Geschäftskonto erstellen|Criar conta empresarial|إنشاء حساب تجاري|व्यवसाय खाता बनाएँ|创建商家账户',
  'Show|Mostrar|Afficher|Anzeigen|Mostrar|إظهار|दिखाएँ|显示',
  'Hide|Ocultar|Masquer|Ausblenden|Ocultar|إخفاء|छिपाएँ|隐藏',
  'Customer QR pass|Tarjeta QR del cliente|Carte QR client|QR-Kundenkarte|Cartão QR do cliente|بطاقة QR للعميل|ग्राहक QR पास|客户二维码卡',
  'Print QR pass|Imprimir tarjeta QR|Imprimer la carte QR|QR-Karte drucken|Imprimir cartão QR|طباعة بطاقة QR|QR पास प्रिंट करें|打印二维码卡',
  'Save pass image|Guardar imagen de la tarjeta|Enregistrer l’image de la carte|Karte als Bild speichern|Salvar imagem do cartão|حفظ صورة البطاقة|पास की इमेज सहेजें|保存卡片图片',
  'Scan customer QR pass|Escanear tarjeta QR del cliente|Scanner la carte QR client|QR-Kundenkarte scannen|Escanear cartão QR do cliente|مسح بطاقة QR للعميل|ग्राहक QR पास स्कैन करें|扫描客户二维码卡',
  'Find customer|Buscar cliente|Rechercher un client|Kunden suchen|Buscar cliente|البحث عن عميل|ग्राहक खोजें|查找客户',
  'Read QR image|Leer imagen QR|Lire une image QR|QR-Code aus Bild lesen|Ler QR de uma imagem|قراءة صورة QR|QR इमेज पढ़ें|识别二维码图片',
  'Find a saved customer|Buscar un cliente registrado|Rechercher un client enregistré|Bestehenden Kunden suchen|Buscar cliente cadastrado|البحث عن عميل مسجل|सहेजा गया ग्राहक खोजें|搜索已有客户',
  'Choose customer|Seleccionar cliente|Choisir un client|Kunden auswählen|Selecionar cliente|اختر العميل|ग्राहक चुनें|选择客户',
  'New customer / enter details below|Cliente nuevo / completa los datos abajo|Nouveau client / saisissez les informations ci-dessous|Neuer Kunde / Daten unten eingeben|Novo cliente / preencha os dados abaixo|عميل جديد / أدخل البيانات أدناه|नया ग्राहक / नीचे विवरण भरें|新客户（请在下方填写信息）',
  'Add a service|Agregar un servicio|Ajouter une prestation|Leistung hinzufügen|Adicionar um serviço|إضافة خدمة|नई सेवा जोड़ें|添加服务',
  'Add service|Agregar servicio|Ajouter la prestation|Leistung hinzufügen|Adicionar serviço|إضافة خدمة|सेवा जोड़ें|添加服务',
  'Service name|Nombre del servicio|Nom de la prestation|Name der Leistung|Nome do serviço|اسم الخدمة|सेवा का नाम|服务名称',
  'Price|Precio|Prix|Preis|Preço|السعر|मूल्य|价格',
  'Name|Nombre|Nom|Name|Nome|الاسم|नाम|姓名',
  'Role|Puesto|Poste|Position|Função|المسمى الوظيفي|भूमिका|职位',
  'Add a team member|Agregar un miembro del equipo|Ajouter un membre de l’équipe|Teammitglied hinzufügen|Adicionar um membro da equipe|إضافة عضو إلى الفريق|नया टीम सदस्य जोड़ें|添加团队成员',
  'Add team member|Agregar miembro del equipo|Ajouter le membre|Teammitglied hinzufügen|Adicionar membro|إضافة عضو|टीम सदस्य जोड़ें|添加团队成员',
  'Edit details ↗|Editar datos ↗|Modifier les informations ↗|Details bearbeiten ↗|Editar dados ↗|تعديل البيانات ↗|विवरण संपादित करें ↗|编辑信息 ↗',
  'Save changes|Guardar cambios|Enregistrer les modifications|Änderungen speichern|Salvar alterações|حفظ التغييرات|बदलाव सहेजें|保存更改',
  'Language|Idioma|Langue|Sprache|Idioma|اللغة|भाषा|语言',
  'Interface language|Idioma de la interfaz|Langue de l’interface|Sprache der Benutzeroberfläche|Idioma da interface|لغة الواجهة|इंटरफ़ेस की भाषा|界面语言',
  'English fallback remains for untranslated descriptions and messages.|Las descripciones y los mensajes sin traducir se muestran en inglés.|Les descriptions et les messages non traduits s’affichent en anglais.|Nicht übersetzte Beschreibungen und Meldungen werden auf Englisch angezeigt.|Descrições e mensagens ainda não traduzidas aparecem em inglês.|تظهر الأوصاف والرسائل غير المترجمة باللغة الإنجليزية.|जिन विवरणों और संदेशों का अनुवाद नहीं हुआ है, वे अंग्रेज़ी में दिखाई देंगे।|未翻译的说明和消息将以英文显示。',
];

let interfaceLanguage = 'en';
let interfaceDirection = 'auto';

const { localizeInterface, setInterfaceDirection, languageSettings } = (() => {
  const BASE_CODES = ['es', 'fr', 'de', 'pt', 'ar', 'hi', 'zh'];
  const RIGHT_TO_LEFT = new Set(['ar', 'ur', 'fa']);
  const DIRECTIONS = ['auto', 'ltr', 'rtl'];
  const LANGUAGE_KEY = 'orvane-language';
  const DIRECTION_KEY = 'orvane-direction';
  const DIRECTION_TEXTS = ['Layout direction', 'Automatic (follow language)', 'Left to right (LTR)', 'Right to left (RTL)'];
  // Small-capital headings read like the key they stand for.
  const HEADING_ALIASES = {
    LANGUAGE: 'Language', 'READING & KEYBOARD': 'Text size & shortcuts', 'WORKSPACE ACCESS': 'Account & security',
    'RETURNING CUSTOMERS': 'Clients', STATUS: 'Status', 'TEAM MEMBER': 'Team member',
  };

  // --- The tables ------------------------------------------------------------

  const keys = languageRows.map((row) => row.split('|')[0]);

  function packCells(code, text) {
    const cells = String(text ?? '').split('\n').map((line) => line.trim()).filter(Boolean)
      .flatMap((line) => line.split('|').map((cell) => cell.trim()));
    if (cells.length !== keys.length || cells.some((cell) => !cell)) {
      throw new Error(`Invalid interface language pack: ${code}`);
    }
    return cells;
  }

  function baseCells(column) {
    return languageRows.map((row, index) => row.split('|')[column + 1] || keys[index]);
  }

  function addExtraEntries(code, table) {
    for (const [heading, key] of Object.entries(HEADING_ALIASES)) table.set(heading, table.get(key));
    table.set('Scan with QR scanner', table.get('Scan customer QR pass'));
    if (backupSectionLabels[code]) table.set('Keep a copy of your workspace', backupSectionLabels[code]);
    (directionLabels[code] ?? []).forEach((label, index) => table.set(DIRECTION_TEXTS[index], label));
    if (employeeLabels[code]) table.set('Employees', employeeLabels[code]);
    return table;
  }

  function buildTable(code, cells) {
    return addExtraEntries(code, new Map(keys.map((key, index) => [key, cells[index]])));
  }

  // English has no table: every text is its own translation.
  const tables = new Map([
    ...BASE_CODES.map((code, column) => [code, buildTable(code, baseCells(column))]),
    ...Object.keys(additionalLanguageNames).map((code) =>
      [code, buildTable(code, packCells(code, additionalLanguageRows[code]))]),
  ]);

  // Replaces the trimmed text by its translation; the blanks around it stay.
  function translate(text, table) {
    if (!table) return text;
    const trimmed = text.trim();
    const translation = trimmed && table.get(trimmed);
    return translation ? text.replace(trimmed, () => translation) : text;
  }

  // --- Stored preferences ----------------------------------------------------

  function readStored(key) {
    try {
      return localStorage.getItem(key);
    } catch {
      return null;
    }
  }

  function store(key, value) {
    try {
      localStorage.setItem(key, value);
    } catch {
      // Without storage the choice still holds until the page closes.
    }
  }

  function knownLanguage(code) {
    return typeof code === 'string' && Object.hasOwn(interfaceLanguages, code);
  }

  // --- The walk --------------------------------------------------------------

  // Source and last written translation of each text node and attribute that
  // shows a translation; a node or attribute whose text is the last written
  // translation shows its remembered source translated again, any other text
  // is new page text.
  const textMemory = new WeakMap();
  const attributeMemory = new WeakMap();
  const ATTRIBUTES = ['placeholder', 'aria-label', 'title'];

  function localized(current, memory, table) {
    const source = memory && current === memory.shown ? memory.source : current;
    return { source, shown: translate(source, table) };
  }

  function localizeText(node, table) {
    const current = node.data;
    const memory = textMemory.get(node);
    if (!memory && !table) return;
    const next = localized(current, memory, table);
    if (next.shown === next.source) textMemory.delete(node);
    else textMemory.set(node, next);
    if (next.shown !== current) node.data = next.shown;
  }

  function localizeAttribute(element, name, current, table) {
    let memories = attributeMemory.get(element);
    const memory = memories?.[name];
    if (!memory && !table) return;
    const next = localized(current, memory, table);
    if (next.shown === next.source) {
      if (memories) delete memories[name];
    } else {
      if (!memories) attributeMemory.set(element, memories = {});
      memories[name] = next;
    }
    if (next.shown !== current) element.setAttribute(name, next.shown);
  }

  function localizeAttributes(element, table) {
    for (const name of ATTRIBUTES) {
      const value = element.getAttribute(name);
      if (value !== null) localizeAttribute(element, name, value, table);
    }
  }

  // The walk carries where it is instead of asking each text node for its
  // ancestors: users' texts (SKIPPED places), table cells (CELL) unless in a
  // status badge (BADGE), cards (CARD) unless in a button (BUTTON).
  const SKIPPED = 1;
  const CELL = 2;
  const CARD = 4;
  const BADGE = 8;
  const BUTTON = 16;
  const TEXTLESS_TAGS = new Set(['SCRIPT', 'STYLE', 'TEXTAREA', 'INPUT', 'CANVAS', 'KBD']);
  const SKIPPED_IDS = new Set(['business-label', 'settings-shortcut', 'notice-list', 'customer-scan-status',
    'service-select', 'staff-select']);
  const SKIPPED_CLASSES = ['brand', 'workspace-card', 'calendar-booking'];
  const NAMED_CLASS = /(?:^|\s)(?:brand|workspace-card|calendar-booking|card|badge|quick-status)(?:\s|$)/;

  function textShown(flags) {
    return !(flags & SKIPPED) && (!(flags & CELL) || (flags & BADGE)) && (!(flags & CARD) || (flags & BUTTON));
  }

  function flagsOf(element, tag, inherited) {
    let flags = inherited;
    if (tag === 'TD') flags |= CELL;
    else if (tag === 'BUTTON') flags |= BUTTON;
    if (element.id && SKIPPED_IDS.has(element.id)) flags |= SKIPPED;
    const classes = element.getAttribute('class');
    if (classes && NAMED_CLASS.test(classes)) {
      const list = element.classList;
      if (SKIPPED_CLASSES.some((name) => list.contains(name))) flags |= SKIPPED;
      if (list.contains('card')) flags |= CARD;
      if (list.contains('badge') || list.contains('quick-status')) flags |= BADGE;
    }
    return flags;
  }

  function walk(element, inherited, table) {
    if (element.getAttribute('translate') === 'no') return;
    const tag = element.tagName;
    localizeAttributes(element, table);
    if (TEXTLESS_TAGS.has(tag)) return;
    const flags = flagsOf(element, tag, inherited);
    const shown = textShown(flags);
    // An option keeps its English text as its value while its label changes.
    if (shown && tag === 'OPTION' && !element.hasAttribute('value')) element.setAttribute('value', element.value);
    for (let child = element.firstChild; child; child = child.nextSibling) {
      if (child.nodeType === 1) walk(child, flags, table);
      else if (shown && child.nodeType === 3) localizeText(child, table);
    }
  }

  // --- Direction -------------------------------------------------------------

  function documentDirection() {
    if (interfaceDirection !== 'auto') return interfaceDirection;
    return RIGHT_TO_LEFT.has(interfaceLanguage) ? 'rtl' : 'ltr';
  }

  // Only a change is written: writing the same value still restyles every
  // element a :lang() or :dir() rule might match (tens of milliseconds on each
  // pass, which follows every redraw).
  function applyLanguageAttributes() {
    const root = document.documentElement;
    for (const [name, value] of [['lang', interfaceLanguage], ['dir', documentDirection()]]) {
      if (root.getAttribute(name) !== value) root.setAttribute(name, value);
    }
  }

  // --- Keeping the page localised --------------------------------------------

  // The first change of a render queues one pass; the changes after it are
  // covered by that pass. The pass's own writes are taken out of the
  // observer's queue at its end, so they never queue another.
  let passQueued = false;
  const observer = typeof MutationObserver === 'function' ? new MutationObserver(() => {
    if (passQueued) return;
    passQueued = true;
    queueMicrotask(() => {
      passQueued = false;
      localizeInterface();
    });
  }) : null;

  function localizeInterface() {
    applyLanguageAttributes();
    const body = document.body;
    if (!body) return;
    walk(body, 0, tables.get(interfaceLanguage));
    observer?.takeRecords();
  }

  function setInterfaceDirection(value) {
    if (!DIRECTIONS.includes(value)) return;
    interfaceDirection = value;
    store(DIRECTION_KEY, value);
    applyLanguageAttributes();
  }

  function setInterfaceLanguage(code) {
    if (!knownLanguage(code)) return;
    interfaceLanguage = code;
    store(LANGUAGE_KEY, code);
    localizeInterface();
  }

  // --- The Language panel ----------------------------------------------------

  function option(value, label, selected) {
    return html`<option value="${value}"${selected ? ' selected' : ''}>${label}</option>`;
  }

  function languageSettings() {
    const languages = Object.entries(interfaceLanguages)
      .map(([code, name]) => option(code, name, code === interfaceLanguage));
    const directions = DIRECTIONS.map((value, index) =>
      option(value, DIRECTION_TEXTS[index + 1], value === interfaceDirection));
    return html`<section class="panel settings-panel language-panel" aria-labelledby="interface-language-heading">
        <p class="eyebrow">LANGUAGE</p>
        <h2 id="interface-language-heading">Interface language</h2>
        <select id="interface-language" class="language-choice" translate="no" aria-labelledby="interface-language-heading">${languages}</select>
        <p class="settings-text">English fallback remains for untranslated descriptions and messages.</p>
        <hr class="panel-divider">
        <h3 id="interface-direction-heading">Layout direction</h3>
        <select id="interface-direction" class="language-choice" aria-labelledby="interface-direction-heading">${directions}</select>
        <p class="settings-text">Flip the workspace layout independently of its language. This preference stays on this device.</p>
      </section>`;
  }

  document.addEventListener('change', (event) => {
    const select = event.target;
    if (!(select instanceof HTMLSelectElement)) return;
    if (select.id === 'interface-direction') setInterfaceDirection(select.value);
    else if (select.id === 'interface-language') setInterfaceLanguage(select.value);
  });

  const storedLanguage = readStored(LANGUAGE_KEY);
  if (knownLanguage(storedLanguage)) interfaceLanguage = storedLanguage;
  const storedDirection = readStored(DIRECTION_KEY);
  if (DIRECTIONS.includes(storedDirection)) interfaceDirection = storedDirection;

  localizeInterface();
  if (observer && document.body) {
    observer.observe(document.body, { childList: true, subtree: true, characterData: true });
  }

  return { localizeInterface, setInterfaceDirection, languageSettings };
})();
