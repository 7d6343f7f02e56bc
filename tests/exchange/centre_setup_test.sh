#!/usr/bin/env bash
# The centre's set-up scripts as a chain's administrator runs them, on a
# PostgreSQL server of the test's own (scripts/test-centre server), as root:
#   centre_setup_test.sh SOURCE_DIR CENTRE_DDL chain
#     the default centre "centre": shop numbers of another width refused by
#     each script, a list with a bad line (nothing made), then the list put
#     right; secrets only in the administrator's folder; PgBouncer started
#     as the set-up says, with the open files it needs; shops through it
#     only (straight to PostgreSQL refused); the guard from its files ending
#     a held transaction and one kept busy with pg_sleep; a temp-file-heavy
#     statement refused; a second run and centre-add-shop adding one shop;
#     the shops' card-number prefixes, none inside or around another shop's;
#     a set-up killed after its shops are made, run again: the shops without
#     their lines get new passwords, and it says so.
#   centre_setup_test.sh SOURCE_DIR CENTRE_DDL thousand
#     a centre "chain" of 1 000 shops set up, in a few sessions whatever the
#     number of shops, and its guard signed in (the time it took is printed,
#     not checked).
set -euo pipefail
src=${1:?source folder}
ddl=${2:?centre-ddl program}
mode=${3:?chain or thousand}
[ "$(id -u)" -eq 0 ] || { echo "runs as root (PgBouncer as postgres, the secrets as root)"; exit 77; }
work=$(mktemp -d /tmp/centre-setup-test.XXXXXX)
chmod 711 "$work"
failures=0
check() { # what, then the command that must succeed
  local what=$1
  shift
  if "$@"; then echo "ok: $what"; else echo "FAILED: $what"; failures=$((failures + 1)); fi
}
cleanup() {
  exec 3>&- 4>&- 2>/dev/null || true
  [ -f "$work/out/pgbouncer.pid" ] && kill "$(cat "$work/out/pgbouncer.pid")" 2>/dev/null || true
  "$src/scripts/test-centre" stop "$work/server" >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT

dsn=$("$src/scripts/test-centre" server "$work/server")
field() { tr ' ' '\n' <<<"$dsn" | sed -n "s/^$1=//p"; }
rootcert=$(field rootcert) pgport=$(field port)
export PGHOST=127.0.0.1 PGPORT=$pgport PGUSER=$(field user) PGPASSWORD=$(field password) PGSSLMODE=require
export CENTRE_CA_CERT=$rootcert CENTRE_TLS_CERT=$rootcert CENTRE_TLS_KEY=${rootcert%.crt}.key
export CENTRE_DDL=$ddl CENTRE_JOBS=none CENTRE_HBA_EDIT=1
port=$((20000 + RANDOM % 20000))
export CENTRE_LISTEN=127.0.0.1:$port
unset CENTRE_DB
cd "$work"
setup() { "$src/scripts/centre-setup" shops.txt out >setup.log 2>&1; }
admin() { psql -X -At -d "${2:-centre}" -c "$1"; }
# A shop's link to the centre: through PgBouncer over verified TLS, or as given.
shop_link() { echo "host=localhost port=$port dbname=centre user=$1 sslmode=verify-full sslrootcert=$work/out/ca.crt"; }
password_of() { sed -n 's/^CentrePassword=//p' "out.admin/$1.ini"; }
# The shop role reaches the centre as its shop (PgBouncer may still be
# reading its files again: a few tries).
shop_through_bouncer() { # role password shopno
  for _ in $(seq 1 50); do
    [ "$(PGPASSWORD=$2 psql -X -At "$(shop_link "$1")" -c 'select CentreShopNo()' 2>/dev/null)" = "$3" ] && return 0
    sleep 0.2
  done
  return 1
}
# What a shop's statement through PgBouncer prints, errors included.
shop_sql() { PGPASSWORD=$2 psql -X -At "$(shop_link "$1")" -c "$3" 2>&1 || true; }
said() { grep -q "$1" <<<"$2"; }
# Waits (at most a minute) until the owner sees what the query counts.
until_seen() {
  for _ in $(seq 1 600); do
    [ "$(admin "$1")" -ge 1 ] && return 0
    sleep 0.1
  done
  return 1
}

if [ "$mode" = thousand ]; then
  export CENTRE_DB=chain
  for i in $(seq 1 1000); do printf '%04d\n' "$i"; done >shops.txt
  # Every psql the set-up starts, counted.
  mkdir bin
  printf '#!/bin/sh\necho >>"%s"\nexec %s "$@"\n' "$work/psql.count" "$(command -v psql)" >bin/psql
  chmod 755 bin/psql
  start=$(date +%s%N)
  counted() { PATH="$work/bin:$PATH" "$@"; }
  check "a list of 1 000 shops is set up" counted setup
  echo "1 000 shops set up in $((($(date +%s%N) - start) / 1000000)) ms, $(wc -l <psql.count) runs of psql"
  check "its guard signed in" grep -q '^guard: signed in as chain_guard_login over verified TLS' setup.log
  check "the centre has the 1 000" test "$(admin 'select count(*) from tCentre_ShopRole' chain)" = 1000
  check "PgBouncer's user list has the 1 000" test "$(wc -l <out/userlist.txt)" = 1000
  check "max_client_conn from 1 000 shops" grep -qx 'max_client_conn = 4100' out/pgbouncer.ini
  check "each shop has its install.ini lines" test "$(ls out.admin/[0-9]*.ini | wc -l)" = 1000
  check "a few sessions whatever the number of shops (not one a shop)" test "$(wc -l <psql.count)" -lt 50
  check "a shop of the list signs in with its lines' password" test "$(PGPASSWORD=$(password_of 0777) psql -X -At \
    "host=127.0.0.1 port=$pgport dbname=chain user=shop_0777 sslmode=require" -c 'select CentreShopNo()')" = 0777
  [ "$failures" -eq 0 ] || { echo "--- setup.log"; cat setup.log; exit 1; }
  exit 0
fi

# Shop numbers the centre cannot keep, a bad line, a role of the centre: the
# whole list is refused and nothing is made.
printf '# the shops of the chain\n0001 shop_0001 P1,P2\n0002 second_shop\n00-3\n003\n00004\n0005 centre_guard_login\n%s\n' \
  '0006 shop_0006 P2' >shops.txt
check "a list with bad lines is refused" bash -c '! "$0" shops.txt out >setup.log 2>&1' "$src/scripts/centre-setup"
for bad in 'line 4: "00-3"' 'line 5: "003": a shop number is 4 letters or digits' 'line 6: "00004"' \
  'line 7: "centre_guard_login" is a role of the centre itself' 'line 8: card-number prefix P2 is listed twice'; do
  check "the refusal names $bad" grep -qF "$bad" setup.log
done
check "nothing made: no folder" test ! -e out -a ! -e out.admin
check "nothing made: no database" test "$(admin "select count(*) from pg_database where datname = 'centre'" postgres)" = 0
check "nothing made: no role" test "$(admin "select count(*) from pg_roles where rolname like '%shop%'" postgres)" = 0
check "centre-add-shop refuses a shop number of five" bash -c \
  '"$0" 00004 2>&1 >/dev/null | grep -q "a shop number is 4 letters or digits"' "$src/scripts/centre-add-shop"
check "centre-scale refuses more shops than numbers of four" bash -c \
  '"$0" 10000 2>&1 >/dev/null | grep -q "at most 9997 shops"' "$src/scripts/centre-scale"

# Put right: the default centre is made and its guard signs in.
sed -i '/^00-3/d; /^003$/d; /^00004/d; /^0005/d; /^0006/d' shops.txt
check "the corrected list makes the centre" setup
prefixes() { admin "select string_agg(sPrefix || ':' || sShopNo, ',' order by sPrefix) from tCentre_CardPrefix"; }
check "the shop's card-number prefixes are the centre's" test "$(prefixes)" = "P1:0001,P2:0001"
check "the guard signed in at the end of the set-up" \
  grep -q '^guard: signed in as centre_guard_login over verified TLS and ran: 0 shop sessions ended' setup.log
check "folders 0700" test "$(stat -c %a out)$(stat -c %a out.admin)" = 700700
check "files 0600" test -z "$(find out out.admin -type f ! -name centre-guard ! -name centre-apply ! -name 'start-*' \
  ! -perm 600)"
check "PgBouncer's files are its user's" test -z "$(find out ! -user postgres)"
check "the administrator's folder is root's" test -z "$(find out.admin ! -user root)"
check "no password where PgBouncer's user reads" bash -c "! grep -rqF -e '$(password_of 0001)' -e \
  \"\$(cut -d: -f5 out.admin/guard.pgpass)\" out"
check "PgBouncer's user reads no shop's lines" bash -c '! runuser -u postgres -- cat out.admin/0001.ini 2>/dev/null'
check "every path in pgbouncer.ini absolute" \
  bash -c '! grep -E "^(auth_file|client_tls_[a-z_]*file|server_tls_ca_file|logfile|pidfile) = [^/]" out/pgbouncer.ini'
check "no local socket" grep -qx 'unix_socket_dir =' out/pgbouncer.ini
for limit in query_timeout idle_transaction_timeout client_idle_timeout client_login_timeout; do
  check "$limit set" grep -q "^$limit = [1-9]" out/pgbouncer.ini
done
check "max_client_conn from two shops" grep -qx 'max_client_conn = 108' out/pgbouncer.ini
check "the guard verifies the server" grep -qx 'PGSSLMODE=verify-full' out.admin/guard.env
check "against the CA" grep -qx "PGSSLROOTCERT=$work/out.admin/ca.crt" out.admin/guard.env
check "the cron line keeps the guard's log" grep -q ">>$work/out.admin/guard.log 2>&1$" out.admin/centre-guard.cron
check "shops and the guard from PgBouncer's address only, over TLS" bash -c "
  hba=\$(psql -X -At -d postgres -c 'show hba_file')
  head -n 8 \"\$hba\" | grep -qx 'hostssl centre     +centre_shop  127.0.0.1/32  scram-sha-256' &&
  head -n 8 \"\$hba\" | grep -qx 'hostssl centre     +centre_guard 127.0.0.1/32  scram-sha-256' &&
  ! head -n 8 \"\$hba\" | grep -E '^host +centre +\\+centre_(shop|guard) +[0-9]'"
if grep -q '::1' <<<"$(admin 'show listen_addresses' postgres)"; then
  check "the server will listen only where PgBouncer reaches it" test "$(admin \
    "select setting from pg_file_settings where name = 'listen_addresses' and sourcefile like '%auto.conf'" postgres)" \
    = 127.0.0.1
fi
check "the firewall rules load" nft -c -f out.admin/centre-limits.nft
check "one address: at most 16 connections to PgBouncer" \
  grep -q "tcp dport $port ct state new add @per_source4 { ip saddr ct count over 16 }" out.admin/centre-limits.nft
check "PostgreSQL's port: PgBouncer's address only" \
  grep -q "tcp dport $pgport iif != \"lo\" ip saddr != { 127.0.0.1 } reject" out.admin/centre-limits.nft

# PgBouncer started without systemd as the set-up says: as its user, with
# the open files its unit gives it.
out.admin/start-pgbouncer
for _ in $(seq 1 50); do (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && break; sleep 0.1; done
bouncer_pid=$(cat out/pgbouncer.pid)
files=$(sed -n 's/^LimitNOFILE=//p' out.admin/centre-pgbouncer.service)
check "PgBouncer runs as postgres" test "$(ps -o user= -p "$bouncer_pid")" = postgres
check "with $files open files" grep -Eq "^Max open files +$files +$files " "/proc/$bouncer_pid/limits"

pw1=$(password_of 0001) pw2=$(password_of 0002) # shop 0002's role is second_shop
check "a shop reaches the centre through PgBouncer over verified TLS" shop_through_bouncer shop_0001 "$pw1" 0001
check "not without TLS" said 'SSL required' "$(PGPASSWORD=$pw1 psql -X -At \
  "host=127.0.0.1 port=$port dbname=centre user=shop_0001 sslmode=disable" -c 'select 1' 2>&1)"
if grep -q '::1' <<<"$(admin 'show listen_addresses' postgres)"; then
  check "a shop straight to PostgreSQL from another address is refused" said 'pg_hba.conf rejects connection' \
    "$(PGPASSWORD=$pw1 psql -X -At "host=::1 port=$pgport dbname=centre user=shop_0001 sslmode=require" \
      -c 'select 1' 2>&1)"
else
  echo "skipped: a shop straight to PostgreSQL from another address (the machine has no ::1)"
fi
check "and on the server's local socket" said 'pg_hba.conf rejects connection' \
  "$(PGPASSWORD=$pw1 psql -X -At "host=$work/server port=$pgport dbname=centre user=shop_0001" -c 'select 1' 2>&1)"

# The guard as its job runs it ends a transaction a shop holds idle, and one
# a shop keeps busy with short statements, never idle and never long.
sessions_of() { echo "select count(*) from pg_stat_activity where usename = '$1' and $2"; }
guard() { out.admin/centre-guard out.admin/guard.env | head -n 1; }
mkfifo held busy
PGPASSWORD=$pw1 psql -X -q -v ON_ERROR_STOP=1 "$(shop_link shop_0001)" <held >held.out 2>&1 &
held_psql=$!
exec 3>held
echo "begin; insert into tCst_CardExchange(sExchID,sShopNo,sCardNo,nFlag,cCashPay,cFreeCost) values('H1','0001','C1',5,1,0);" >&3
check "a shop holds a transaction idle" until_seen "$(sessions_of shop_0001 \
  "state = 'idle in transaction' and state_change < clock_timestamp() - interval '1 second'")"
check "the guard ends it" test "$(CENTRE_IDLE_LIMIT=1 guard)" = "1 shop sessions ended, 0 large objects removed"
check "its session is gone" until_seen "select 1 - ($(sessions_of shop_0001 true))"
exec 3>&-
wait "$held_psql" || true

PGPASSWORD=$pw2 psql -X -q -v ON_ERROR_STOP=1 "$(shop_link second_shop)" <busy >busy.out 2>&1 &
busy_psql=$!
exec 4>busy
{
  echo "begin; insert into tCst_CardExchange(sExchID,sShopNo,sCardNo,nFlag,cCashPay,cFreeCost) values('B1','0002','C2',5,1,0);"
  for _ in $(seq 1 600); do echo "select pg_sleep(0.1);"; done
  echo "commit;"
} >&4
exec 4>&-
check "a shop keeps a transaction busy past the limit" until_seen "$(sessions_of second_shop \
  "xact_start < clock_timestamp() - interval '3 seconds'")"
check "the guard ends it too" \
  test "$(CENTRE_TRANSACTION_LIMIT=3 guard)" = "1 shop sessions ended, 0 large objects removed"
busy_status=0
wait "$busy_psql" || busy_status=$?
check "its statements stop there" test "$busy_status" -ne 0
check "and its row never reaches the centre" test "$(admin "select count(*) from tCst_CardExchange where sExchID = 'B1'")" = 0

# Disk a shop may take: its temporary files are bounded, and it cannot lift that.
big_sort="set work_mem = '64kB'; select count(*) from (select g from generate_series(1, 10000000) g order by g desc) s"
check "a temp-file-heavy statement of a shop is refused" \
  said 'temporary file size exceeds temp_file_limit' "$(shop_sql second_shop "$pw2" "$big_sort")"
check "a shop cannot lift its temp_file_limit" \
  said 'permission denied to set parameter' "$(shop_sql second_shop "$pw2" 'set temp_file_limit = -1')"

# A prefix inside another shop's: the whole list is refused, nothing is made.
echo "0009 shop_0009 P1X" >>shops.txt
check "a prefix inside another shop's is refused" bash -c '! "$0" shops.txt out >setup.log 2>&1' "$src/scripts/centre-setup"
check "the refusal names both" \
  grep -qF 'card-number prefix P1X of shop 0009 lies inside or around prefix P1 of shop 0001' setup.log
check "and that shop is not made" test "$(admin "select count(*) from pg_roles where rolname = 'shop_0009'" postgres)" = 0
sed -i '/^0009/d' shops.txt

# Run again with one shop more: only that shop is added.
first=$(md5sum out.admin/0001.ini)
echo "0003 shop_0003 P3" >>shops.txt
sed -i 's/^0002 second_shop$/0002 second_shop Q/' shops.txt
check "a second run succeeds" setup
check "the new shop's prefix and the one a shop there lacked are added" \
  test "$(prefixes)" = "P1:0001,P2:0001,P3:0003,Q:0002"
check "the shops there are left as they are" grep -q "shop 0001 (role shop_0001) is at the centre already" setup.log
check "their lines too" test "$(md5sum out.admin/0001.ini)" = "$first"
check "the new shop is added" test -s out.admin/0003.ini
check "max_client_conn from three shops" grep -qx 'max_client_conn = 112' out/pgbouncer.ini
check "PgBouncer's user list has the three" test "$(wc -l <out/userlist.txt)" = 3
check "the new shop reaches the running PgBouncer" shop_through_bouncer shop_0003 "$(password_of 0003)" 0003

# A shop added on its own: its lines printed once, PgBouncer's limit and list kept.
check "centre-add-shop adds a shop" bash -c "CENTRE_OUT=out '$src/scripts/centre-add-shop' 0004 >add.ini 2>add.log"
check "max_client_conn from four shops" grep -qx 'max_client_conn = 116' out/pgbouncer.ini
check "PgBouncer's files stay its user's, 0600" \
  test -z "$(find out -type f ! -name 'pgbouncer.*[dg]' \( ! -user postgres -o ! -perm 600 \))"
check "that shop reaches the centre" shop_through_bouncer shop_0004 "$(sed -n 's/^CentrePassword=//p' add.ini)" 0004
check "a shop number twice is refused" bash -c "! CENTRE_OUT=out '$src/scripts/centre-add-shop' 0004 other 2>/dev/null"
for p in P1 P10 Q; do
  check "card-number prefix $p, another shop's or inside one, is refused" bash -c \
    "! CENTRE_OUT=out '$src/scripts/centre-add-shop' 0005 shop_0005 $p 2>add.log && grep -q 'prefix $p of shop 0005 lies inside or around prefix' add.log"
done
check "a prefix around another shop's too" bash -c \
  "! CENTRE_OUT=out '$src/scripts/centre-add-shop' 0005 shop_0005 P 2>add.log && grep -q 'prefix P of shop 0005 lies inside or around prefix P1 of shop 0001' add.log"
check "and nothing of that shop is made" test "$(admin "select count(*) from pg_roles where rolname = 'shop_0005'" postgres)" = 0

# A set-up killed after its shops are made, before it wrote their lines (it
# waits on the first shop's file, a pipe nobody reads), then run again.
printf '0010\n0011\n0012\n' >>shops.txt
mkfifo out.admin/0010.ini
"$src/scripts/centre-setup" shops.txt out >killed.log 2>&1 &
killed=$!
check "the killed set-up made its shops" until_seen \
  "select (count(*) = 3)::int from tCentre_ShopRole where sShopNo in ('0010', '0011', '0012')"
kill -9 "$killed"
wait "$killed" 2>/dev/null || true
rm -f out.admin/0010.ini
check "the same command again succeeds" setup
for shop in 0010 0011 0012; do
  check "it gives shop $shop a new password and says so" \
    grep -q "shop $shop (role shop_$shop): an earlier set-up stopped before it wrote its install.ini lines" setup.log
  check "shop $shop signs in with its new lines" shop_through_bouncer "shop_$shop" "$(password_of "$shop")" "$shop"
done
check "the shops that had their lines keep them" test "$(md5sum out.admin/0001.ini)" = "$first"
check "a third run leaves them as they are" setup
check "and says so" grep -q "shop 0010 (role shop_0010) is at the centre already: left as it is" setup.log

[ "$failures" -eq 0 ] || { echo "--- setup.log"; cat setup.log; exit 1; }
